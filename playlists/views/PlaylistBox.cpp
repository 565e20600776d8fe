/*
 * Shows a player playlist as a plain list of rows and turns the user's edits into calls on the
 * playlist. Deleting, moving and sorting mostly change only the playlist; its notifications
 * (inserted, removed, changed, reset) then bring the rows into line. Rows and entries are matched
 * by sequence number, because positions shift with every insertion, removal and sort. The entry
 * that plays is remembered the same way, so its mark can be set again after the rows were rebuilt.
 * With no playlist set, the editing, menu and drag overrides hand over to the base list.
 */
#include "playlists/views/PlaylistBox.h"

#include <iterator>
#include <map>
#include <mutex>
#include <unordered_map>

#include "appgui/JorvoOVTLCView.h"
#include "appgui/ListColumnTable.h"
#include "appgui/MVJorvoItem.h"
#include "appgui/OvDropTarget.h"
#include "appgui/PlaylistEntry.h"
#include "conversion/ConversionManager.h"
#include "media/FileInfo.h"
#include "playback/SetupPlaylist.h"
#include "views/ContentViewHost.h"
#include "views/lists/FilesListboxController.h"
#include "views/lists/FilesListboxServices.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/controls/Menu.h"
#include "views/ContentView.h"

namespace {

// Null for a null row and for a row of another class, so callers can pass on whatever the view or
// a drop gives them and test only the result.
CMVPlaylistItem* AsEntryItem(COV_OVTLCViewItem* item) { return dynamic_cast<CMVPlaylistItem*>(item); }

// The item's position field holds the entry's sequence number, put there by MakeItem, and not a
// place in the list. The place that "Nr." shows is kept apart, in the item's entry index.
LONG SequenceOf(CMVPlaylistItem* item) { return static_cast<LONG>(item->GetPosition()); }

// The entry's place in the playlist's own order (what "Nr." shows).
unsigned ListPositionOf(CPlaylistEntry* entry) {
  // A negative position becomes 0 before the cast; without that, -1 would turn into 4294967295 as
  // an unsigned number.
  return static_cast<unsigned>(entry->m_nListPosition < 0 ? 0 : entry->m_nListPosition);
}

// The first %s takes the header of the column sorted by, the second that of the number column.
// MoveSelectionBefore passes them in this order and falls back on element 0 when the string cannot
// be loaded, so that text must stay first.
const sonvera::win32::StringResource kStrings[] = {
    {CPlaylistBox::kTextSortedByColumn,
     L"Die Playliste ist nach der Spalte \"%s\" sortiert. Klicken Sie zuerst auf die Spalte \"%s\", um die Liste "
     L"wieder per Hand zu sortieren."},
};

void RegisterStrings() {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
}

const sonvera::win32::StringResource kMenuStrings[] = {
    {CPlaylistBox::kTextPlaylist, L"Playliste"},
};

// The playlist pop-up of the context menu: the commands the list runs.
void EnsurePlaylistMenu() {
  static std::once_flag once;
  std::call_once(once, [] {
    namespace res = sonvera::win32::res;
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kMenuStrings), std::size(kMenuStrings));
    // A menu of this id that is already in the program's resources is used as it is; the one built
    // here only fills the gap.
    if (::FindResourceW(nullptr, MAKEINTRESOURCEW(CPlaylistBox::kMenuPlaylist), RT_MENU) != nullptr) return;
    sonvera::win32::RegisterResource(
        nullptr, RT_MENU, MAKEINTRESOURCEW(CPlaylistBox::kMenuPlaylist), 0,
        res::BuildMenuTemplate({res::Popup(L"Neu", {res::Item(L"Neue Playliste...", CPlaylistBox::kCommandNewPlaylist),
                                                    res::Item(L"Playliste importieren ...",
                                                              CPlaylistBox::kCommandImportPlaylist),
                                                    res::Item(L"M3U-Playliste erzeugen...",
                                                              CPlaylistBox::kCommandMakeM3U),
                                                    res::Item(L"Playliste konvertieren...",
                                                              CPlaylistBox::kCommandConvertPlaylist)})}));
  });
}

std::wstring HeaderText(int column) {
  CString caption;
  CListColumnTable::Instance().GetHeaderText(caption, column);
  return static_cast<const wchar_t*>(caption);
}

}  // namespace

// Returns a reference, so a caller can put another sink in place of the message box. An empty sink
// is allowed: MoveSelectionBefore tests it before the call and then refuses the move without a
// message.
CPlaylistBox::MessageSink& CPlaylistBox::InformationSink() {
  static MessageSink sink = [](const std::wstring& text) { AfxMessageBox(text.c_str(), MB_ICONINFORMATION); };
  return sink;
}

// Replaceable like the information sink. The default request reports false when no controller is
// installed. It passes the playlist and the deck but no row, so the row to play has to be the
// current one beforehand.
CPlaylistBox::PlayRequest& CPlaylistBox::PlayFocusedRequest() {
  static PlayRequest request = [](IPlaylist* list, int deck) {
    IFilesListboxController* controller = GetFilesListboxController();
    return controller != nullptr && controller->PlayFocusedTitle(list, deck);
  };
  return request;
}

// A new list shows the playlist in its own order.
CPlaylistBox::CPlaylistBox() {
  m_sortColumn = kNumberColumn;
  m_sortDescending = false;
}

// The rows go with the list's base; only the playlist is left here.
CPlaylistBox::~CPlaylistBox() {
  if (m_pPlaylist == nullptr) return;
  // The playlist must forget this view before the reference is given up: it would otherwise go on
  // notifying a destroyed list, and after the release the pointer may no longer be valid.
  m_pPlaylist->RemoveView(this);
  m_pPlaylist->ReleaseReference();
  m_pPlaylist = nullptr;
}

// The old playlist stops notifying before the rows go, and its reference is dropped last, when
// nothing here uses it any more. The new one is stored before OnPlaylistReset is called, since
// that method ignores any playlist but the held one. Setting the same playlist again does nothing,
// so selection and play mark stay.
void CPlaylistBox::SetPlaylist(CSetupPlaylist* playlist) {
  if (playlist == m_pPlaylist) return;
  CSetupPlaylist* old = m_pPlaylist;
  if (old != nullptr) old->RemoveView(this);
  if (playlist != nullptr) playlist->AddReference();
  m_pPlaylist = playlist;
  m_nPlayPosition = -1;
  m_nPlayingId = 0;
  // The mark goes while its row still exists, and the play id is already 0, so the MarkPlaying at
  // the end of the reset does not bring it back.
  if (CJorvoOVTLCView* view = GetJorvoView()) view->SetMarkedItem(nullptr);
  DeleteAllItems();
  if (playlist != nullptr) {
    playlist->AddView(this);
    OnPlaylistReset(playlist);
  }
  if (old != nullptr) old->ReleaseReference();
}

// Builds the row without putting it into the list. The sequence number given here is what every
// later search by FindEntryItem compares, so it must not change during the row's life.
CMVPlaylistItem* CPlaylistBox::MakeItem(CPlaylistEntry* entry) {
  if (entry == nullptr) return nullptr;
  auto* item = new CMVPlaylistItem(entry->GetFileInfo(true), static_cast<int>(entry->GetSequenceNumber()));
  item->SetEntryIndex(ListPositionOf(entry));
  return item;
}

CMVPlaylistItem* CPlaylistBox::AppendEntryItem(CPlaylistEntry* entry) {
  CMVPlaylistItem* item = MakeItem(entry);
  if (item == nullptr) return nullptr;
  // A successful AddItem takes over the reference of the new item; only after a failure is it
  // released here. The same holds for InsertItemAt in InsertEntryItem.
  if (!AddItem(item)) {
    item->Release();
    return nullptr;
  }
  if (COV_OVTLCView* view = GetView()) view->SetDropHighlight(nullptr, nullptr);
  return item;
}

int CPlaylistBox::CountEntryRows() {
  // Every element of the plain list is a row; without a view the rows are
  // counted.
  const int elements = GetElementCount();
  if (elements >= 0) return elements;
  int count = 0;
  for (COV_OVTLCViewItem* i = GetChildItem(nullptr); i != nullptr; i = GetNextItem(i)) ++count;
  return count;
}

CMVPlaylistItem* CPlaylistBox::InsertEntryItem(int position, CPlaylistEntry* entry) {
  // Positions outside the present rows mean the end. With 5 rows, position 4 goes in front of the
  // last row, while 5 and -1 both append.
  if (position < 0 || position >= CountEntryRows()) return AppendEntryItem(entry);
  CMVPlaylistItem* item = MakeItem(entry);
  if (item == nullptr) return nullptr;
  if (!InsertItemAt(item, nullptr, position)) {
    item->Release();
    return nullptr;
  }
  if (COV_OVTLCView* view = GetView()) view->SetDropHighlight(nullptr, nullptr);
  return item;
}

// The ids come in row order, whatever order the rows were selected in. Without a view nothing
// counts as selected and the result is empty.
std::vector<LONG> CPlaylistBox::GetSelectedEntryIds() {
  std::vector<LONG> ids;
  for (COV_OVTLCViewItem* i = GetChildItem(nullptr); i != nullptr; i = GetNextItem(i)) {
    CMVPlaylistItem* item = AsEntryItem(i);
    if (item != nullptr && GetView() != nullptr && GetView()->IsItemSelected(i)) ids.push_back(SequenceOf(item));
  }
  return ids;
}

// Returns 0 only without a playlist; 1 also covers the case that nothing was selected. The ids are
// collected before SelectAll(false) clears the selection they are read from.
int CPlaylistBox::RemoveSelectedEntries() {
  if (m_pPlaylist == nullptr) return 0;
  if (GetView() == nullptr) return 1;
  COV_OVTLCViewItem* lastSelected = nullptr;
  for (COV_OVTLCViewItem* i = GetChildItem(nullptr); i != nullptr; i = GetNextItem(i))
    if (GetView()->IsItemSelected(i)) lastSelected = i;
  const std::vector<LONG> ids = GetSelectedEntryIds();
  if (ids.empty()) return 1;
  // A row is selected here, so lastSelected is not null. The row after it cannot be selected and
  // therefore survives the removal; when the last row of the list was selected there is none, and
  // no new row is chosen here.
  COV_OVTLCViewItem* after = GetNextItem(lastSelected);
  SelectAll(false);
  if (after != nullptr) {
    SelectItem(after, true, false);
    SetCurrentItem(after);
  }
  // The rows go when the playlist reports the removals.
  m_pPlaylist->RemoveEntriesById(ids, true);
  return 1;
}

// Descending "Nr." does not count: the rows then run against the playlist's order, and "in front
// of this row" would not mean the same place in the playlist.
bool CPlaylistBox::IsSortedByPlaylistOrder() const {
  return GetSortColumn() == kNumberColumn && !IsSortDescending();
}

bool CPlaylistBox::MoveSelectionBefore(CMVPlaylistItem* target) {
  if (m_pPlaylist == nullptr) return false;
  if (!IsSortedByPlaylistOrder()) {
    // The sort column's header and the number column's header fill the text.
    RegisterStrings();
    CString format;
    if (!format.LoadString(kTextSortedByColumn)) format = kStrings[0].text;
    CString text;
    text.Format(static_cast<const wchar_t*>(format), HeaderText(GetSortColumn()).c_str(),
                HeaderText(kNumberColumn).c_str());
    if (MessageSink& sink = InformationSink()) sink(static_cast<const wchar_t*>(text));
    return false;
  }
  const std::vector<LONG> ids = GetSelectedEntryIds();
  if (ids.empty()) return false;
  // 0 stands for no target row, which moves the entries to the end. The rows themselves are not
  // touched here.
  m_pPlaylist->MoveEntriesTo(ids, target != nullptr ? SequenceOf(target) : 0);
  return true;
}

// The hint is only a shortcut. The row at that place is taken if it carries the wanted id;
// otherwise, as when rows have shifted since, the whole list is searched. A hint of -1 goes
// straight to the search.
CMVPlaylistItem* CPlaylistBox::FindEntryItem(LONG sequenceNumber, int positionHint) {
  if (positionHint >= 0) {
    int n = 0;
    for (COV_OVTLCViewItem* i = GetChildItem(nullptr); i != nullptr; i = GetNextItem(i), ++n) {
      if (n != positionHint) continue;
      CMVPlaylistItem* item = AsEntryItem(i);
      if (item != nullptr && SequenceOf(item) == sequenceNumber) return item;
      break;
    }
  }
  for (COV_OVTLCViewItem* i = GetChildItem(nullptr); i != nullptr; i = GetNextItem(i)) {
    CMVPlaylistItem* item = AsEntryItem(i);
    if (item != nullptr && SequenceOf(item) == sequenceNumber) return item;
  }
  return nullptr;
}

CMVPlaylistItem* CPlaylistBox::ItemAtPlaylistPosition(int position) {
  if (m_pPlaylist == nullptr || position < 0) return nullptr;
  // Id 0 means that the playlist has no entry at this position. The position also serves as the
  // hint, as rows normally stand in playlist order.
  const LONG id = m_pPlaylist->GetEntryId(position);
  return id != 0 ? FindEntryItem(id, position) : nullptr;
}

// Walks rows and playlist side by side and corrects the numbers. When `from` is given, `index`
// should be its playlist index; a wrong one only costs the lookup below.
void CPlaylistBox::RefreshNumbers(COV_OVTLCViewItem* from, int index) {
  if (m_pPlaylist == nullptr) return;
  std::unordered_map<LONG, int> indexById;  // made at the first row out of step
  CMVPlaylistItem* firstChanged = nullptr;
  int changedRows = 0;
  if (from == nullptr) index = 0;
  for (COV_OVTLCViewItem* i = from != nullptr ? from : GetChildItem(nullptr); i != nullptr; i = GetNextItem(i)) {
    CMVPlaylistItem* item = AsEntryItem(i);
    if (item == nullptr) continue;
    const LONG id = SequenceOf(item);
    CPlaylistEntry* entry = m_pPlaylist->GetEntryAt(index);
    if (entry == nullptr || entry->GetSequenceNumber() != id) {
      if (entry != nullptr) entry->Release();
      entry = nullptr;
      // The map is built once per walk, so rows out of step do not each need a search through the
      // playlist. Example: the playlist holds ids 11, 12, 13 and the rows are 11, 13. Row 13 meets
      // 12 at index 1, the map gives index 2, and the next row is compared with index 3.
      if (indexById.empty()) {
        const int count = m_pPlaylist->GetCount();
        indexById.reserve(static_cast<size_t>(count));
        for (int k = 0; k < count; ++k) indexById.emplace(m_pPlaylist->GetEntryId(k), k);
      }
      const auto found = indexById.find(id);
      if (found != indexById.end()) {
        index = found->second;
        entry = m_pPlaylist->GetEntryAt(index);
        // The playlist changed under the walk: the row is left as it is.
        if (entry != nullptr && entry->GetSequenceNumber() != id) {
          entry->Release();
          entry = nullptr;
        }
      }
    }
    // A row whose entry is gone keeps its number, and the index stays where it is, so the next row
    // is compared with the same playlist place.
    if (entry == nullptr) continue;
    ++index;
    if (ListPositionOf(entry) != item->GetEntryIndex()) {
      item->SetEntryIndex(ListPositionOf(entry));
      if (changedRows++ == 0) firstChanged = item;
    }
    // GetEntryAt hands out a counted entry, so each path through the loop releases what it got,
    // including the mismatches above.
    entry->Release();
  }
  // One changed row is redrawn alone; for more the rows' area is redrawn
  // once (each row's own rectangle would need the list laid out again
  // after every insertion).
  if (changedRows == 1)
    InvalidateItem(firstChanged);
  else if (changedRows > 1)
    InvalidateItem(nullptr);
}

CMVPlaylistItem* CPlaylistBox::GetPlayingItem() {
  CJorvoOVTLCView* view = GetJorvoView();
  return view != nullptr ? AsEntryItem(view->GetMarkedItem()) : nullptr;
}

// The mark stays with the entry that plays, wherever its row moves.
void CPlaylistBox::MarkPlaying() {
  CJorvoOVTLCView* view = GetJorvoView();
  if (view == nullptr) return;
  view->SetMarkedItem(m_nPlayingId != 0 ? FindEntryItem(m_nPlayingId) : nullptr);
}

// ---- the playlist's notifications --------------------------------------------------------

void CPlaylistBox::OnEntryInserted(const CPlaylistEntryUseHolder& entry, int position) {
  // The row is added first, because the renumbering starts at it. If no row was made or the
  // position is negative, there is no known starting point and all rows are walked.
  CMVPlaylistItem* item = InsertEntryItem(position, entry.Get());
  // Rows after the new one stand one place further down in the playlist;
  // the playlist renumbers only the entries from the insertion on, so the
  // rows before the new one keep their numbers.
  if (item != nullptr && position >= 0)
    RefreshNumbers(item, position);
  else
    RefreshNumbers();
}

void CPlaylistBox::OnEntryRemoved(int sequenceNumber, int positionHint, int selectNext) {
  if (CMVPlaylistItem* item = FindEntryItem(sequenceNumber, positionHint)) {
    COV_OVTLCViewItem* before = GetPrevItem(item);
    // For the top row there is no row before it, so the loop leaves the last row of the list in
    // `before`. If the removed row is the only one, that is the row itself, and the comparison
    // after the deletion keeps it from being selected.
    if (before == nullptr)
      for (COV_OVTLCViewItem* i = GetChildItem(nullptr); i != nullptr; i = GetNextItem(i)) before = i;
    if (CJorvoOVTLCView* view = GetJorvoView(); view != nullptr && view->GetMarkedItem() == item)
      view->SetMarkedItem(nullptr);
    DeleteItem(item, false);
    if (selectNext && before != nullptr && before != item) SelectItem(before, true, false);
  }
  // The main window hears of it as the main playlist's notification 1.
  if (selectNext) GetFilesListboxServices().SendCommandToMainWindow(MAKEWPARAM(kMainPlaylistId, 1));
  RefreshNumbers();
}

void CPlaylistBox::OnEntryChanged(const CPlaylistEntryUseHolder& entry, int positionHint, int changeKind) {
  if (entry.Get() == nullptr) return;
  // A change to an entry that has no row is ignored; no row is made for it here.
  CMVPlaylistItem* item = FindEntryItem(entry->GetSequenceNumber(), positionHint);
  if (item == nullptr) return;
  item->SetEntryIndex(ListPositionOf(entry.Get()));
  // The new values are copied into the record the row already holds, so the row keeps its record
  // object. The qualified call takes the base class's version of GetFileInfo, not an override.
  if (CFileInfo* record = item->CMVJorvoItem::GetFileInfo())
    if (CFileInfo* now = entry->GetFileInfo(true)) *record = *now;
  item->SetFileInfoText(item->CMVJorvoItem::GetFileInfo());
  item->Refresh(changeKind);
  InvalidateItem(item);
}

void CPlaylistBox::OnPlaylistReset(ISetupPlaylist* playlist) {
  if (m_pPlaylist == nullptr || playlist != static_cast<ISetupPlaylist*>(m_pPlaylist)) return;
  // The rows of entries that stay keep their objects; they go to the end
  // in playlist order, so what is left at the front are the rows of
  // entries that went.
  std::map<LONG, CMVPlaylistItem*> rows;
  // Counts all rows, also those that are no entry rows, because the deletion below works by number
  // from the front. Example: rows A B C D, playlist C A E. C and A move to the end and E is
  // appended, giving B D C A E; 4 - 2 = 2 rows are deleted at the front, leaving C A E.
  int before = 0;
  for (COV_OVTLCViewItem* i = GetChildItem(nullptr); i != nullptr; i = GetNextItem(i)) {
    ++before;
    if (CMVPlaylistItem* item = AsEntryItem(i)) {
      item->AddRef();
      rows.emplace(SequenceOf(item), item);
    }
  }
  int kept = 0;
  const int count = m_pPlaylist->GetCount();
  for (int index = 0; index < count; ++index) {
    CPlaylistEntry* entry = m_pPlaylist->GetEntryAt(index);
    if (entry == nullptr) continue;
    auto found = rows.find(entry->GetSequenceNumber());
    if (found != rows.end() && found->second != nullptr) {
      CMVPlaylistItem* item = found->second;
      // An emptied slot marks the row as reused, so the final loop releases only the references of
      // rows that found no entry.
      found->second = nullptr;
      DetachItem(item);
      if (AddItem(item)) {
        item->SetEntryIndex(ListPositionOf(entry));
        ++kept;
        // The list holds the reference the map took.
        item = nullptr;
      } else {
        item->Release();
      }
    } else {
      AppendEntryItem(entry);
    }
    entry->Release();
  }
  for (int n = before - kept; n > 0; --n) {
    COV_OVTLCViewItem* first = GetChildItem(nullptr);
    if (first == nullptr) break;
    DeleteItem(first, false);
  }
  // Rows that were detached and could not go back, and the rows that went.
  for (auto& [id, item] : rows)
    if (item != nullptr) item->Release();
  // A selection that survived on a kept row is left alone. Otherwise the first row is selected and
  // scrolled into view; an empty list gets no selection.
  if (GetFirstSelectedItem() == nullptr) {
    if (COV_OVTLCViewItem* first = GetChildItem(nullptr)) {
      SelectItem(first, true, false);
      EnsureItemVisible(first);
    }
  }
  MarkPlaying();
}

void CPlaylistBox::OnCurrentEntryChanged(int value) {
  m_nPlayPosition = value;
  // The index is turned into an id at once, because it is only right until the next insertion,
  // move or sort. A negative index or no playlist gives 0, which clears the mark.
  m_nPlayingId = m_pPlaylist != nullptr && value >= 0 ? m_pPlaylist->GetEntryId(value) : 0;
  MarkPlaying();
}

void CPlaylistBox::OnPlayStateChanged(int) { MarkPlaying(); }

bool CPlaylistBox::GetFocusPosition(int& position) {
  // The current row counts first, then the first selected one. With neither, the position is 0 for
  // a list with rows and -1 for an empty one. The position is written in every case; the return
  // value only tells whether this list is the active target.
  COV_OVTLCViewItem* item = GetView() != nullptr ? GetView()->GetCurrentItem() : nullptr;
  if (item == nullptr) item = GetFirstSelectedItem();
  CMVPlaylistItem* row = AsEntryItem(item);
  if (row != nullptr && m_pPlaylist != nullptr)
    position = m_pPlaylist->FindEntryIndex(SequenceOf(row));
  else
    position = GetChildItem(nullptr) != nullptr ? 0 : -1;
  return IsActiveTarget();
}

// ---- editing in the list ---------------------------------------------------------------------

void CPlaylistBox::SetSortColumn(int kind, bool reverse) {
  if (m_pPlaylist == nullptr) {
    CFilesListboxPlayable::SetSortColumn(kind, reverse);
    return;
  }
  // The playlist itself is sorted; its reset puts the rows in its order.
  m_sortColumn = kind;
  // Column and direction are stored before SetSort, so that they already hold when the playlist's
  // notifications arrive.
  m_sortDescending = reverse;
  m_temporarySort = false;
  SetSortColumnById(kind, reverse ? 1 : 2, 0);
  m_pPlaylist->SetSort(kind, reverse);
}

void CPlaylistBox::OnItemDblClick(COV_OVTLCViewItem* item, POINT point) {
  if (m_pPlaylist == nullptr) {
    CFilesListboxPlayable::OnItemDblClick(item, point);
    return;
  }
  if (AsEntryItem(item) == nullptr) return;
  // The play request names no row, so the clicked one must be made current first: GetFocusPosition
  // reads the position from the view's current item.
  SetCurrentItem(item);
  PlayRequest& request = PlayFocusedRequest();
  if (request) request(static_cast<IPlaylist*>(m_pPlaylist), 0);
}

void CPlaylistBox::DeleteSelectedFiles(bool permanently) {
  if (m_pPlaylist == nullptr) {
    CFilesListboxPlayable::DeleteSelectedFiles(permanently);
    return;
  }
  // Only the entries go; the files stay where they are.
  RemoveSelectedEntries();
}

void CPlaylistBox::DeleteSelection(bool withConfirmation) {
  if (m_pPlaylist == nullptr) {
    CFilesListboxPlayable::DeleteSelection(withConfirmation);
    return;
  }
  RemoveSelectedEntries();
}

int CPlaylistBox::CopyToClipboard(bool cut) {
  const int result = CFilesListboxPlayable::CopyToClipboard(cut);
  // The entries go only after the base reports that the copy worked, so a failed cut loses
  // nothing.
  if (result != 0 && cut && m_pPlaylist != nullptr) RemoveSelectedEntries();
  return result;
}

int CPlaylistBox::OnCommand(UINT id) {
  // The controller may be null. The playlist commands still return 1 then, so they count as
  // handled and do not reach the base list.
  IFilesListboxController* controller = GetFilesListboxController();
  if (m_pPlaylist != nullptr) {
    switch (id) {
      case kCommandSavePlaylistAs:
        if (controller != nullptr) controller->SavePlaylistAsNew(m_pPlaylist);
        return 1;
      case kCommandNewPlaylist:
        if (controller != nullptr) controller->NewPlaylist(m_pPlaylist);
        return 1;
      case kCommandImportPlaylist:
        if (controller != nullptr) controller->ImportPlaylists();
        return 1;
      case kCommandMakeM3U:
        if (controller != nullptr) controller->ExportPlaylistAsM3U(m_pPlaylist);
        return 1;
      case kCommandConvertPlaylist:
        conversion::ConvertPlayerPlaylist(m_pPlaylist);
        return 1;
      default:
        break;
    }
  }
  return CFilesListboxPlayable::OnCommand(id);
}

void CPlaylistBox::BuildContextMenu(COV_Menu* menu, COV_Menu* holders, int x, int y, int flags) {
  CFilesListboxPlayable::BuildContextMenu(menu, holders, x, y, flags);
  if (m_pPlaylist == nullptr || menu == nullptr) return;
  // The menu resource has to be registered before ApplyMenuSkin asks for it by id.
  EnsurePlaylistMenu();
  COV_Menu playlistMenu;
  GetContentViewHost().ApplyMenuSkin(&playlistMenu, kMenuPlaylist);
  // GetMenuItemCount gives -1 for an invalid menu handle, so the test leaves out a menu that
  // failed to load as well as an empty one.
  if (::GetMenuItemCount(playlistMenu.GetSafeHmenu()) > 0) {
    CString title;
    if (!title.LoadString(kTextPlaylist)) title = kMenuStrings[0].text;
    content_view_menu::InsertPopupAt(menu, 0, &playlistMenu, title);
  }
  content_view_menu::RemoveCommand(menu, kCommandNewSubmenu);
}

// ---- dragging rows -------------------------------------------------------------------------------

bool CPlaylistBox::GetDragDataObject(COvDataObject_Jorvo** data, int argument) {
  if (m_pPlaylist == nullptr) return CFilesListboxPlayable::GetDragDataObject(data, argument);
  // The data object gets no paths here. A drop is recognised by the identity of this object, and
  // the entries to move are read from the selection at that moment.
  if (data == nullptr || GetSelectedEntryIds().empty()) return false;
  *data = new COvDataObject_Jorvo();
  return true;
}

DROPEFFECT CPlaylistBox::RunDragLoop(COvDataObject_Jorvo* data, DWORD effects) {
  // Set only while the loop runs; GetDropEffect and OnDropData compare against it to tell the
  // list's own rows from a drag that started elsewhere.
  m_pOwnDrag = data;
  const DROPEFFECT result = CFilesListboxPlayable::RunDragLoop(data, effects);
  m_pOwnDrag = nullptr;
  return result;
}

HRESULT CPlaylistBox::GetDropEffect(IDataObject* data, POINT pt, COV_OVTLCViewItem* item, DWORD keyState,
                                    int reserved, DROPEFFECT* effect) {
  if (m_pPlaylist == nullptr) return CFilesListboxPlayable::GetDropEffect(data, pt, item, keyState, reserved, effect);
  const bool own = m_pOwnDrag != nullptr && COvDataObject_Jorvo::FromDataObject(data) == m_pOwnDrag;
  // Only the list's own rows are accepted, and only in the playlist's order. Refusing here already
  // shows the user during the drag that a drop would do nothing.
  if (!own || !IsSortedByPlaylistOrder()) {
    if (effect != nullptr) *effect = DROPEFFECT_NONE;
    return E_FAIL;
  }
  // The rows go in front of the row under the pointer: the mark is at that
  // row's top (the row is below the insertion point).
  if (COV_OVTLCView* view = GetView()) view->SetDropHighlight(nullptr, item);
  if (effect != nullptr) *effect = DROPEFFECT_MOVE;
  return S_OK;
}

int CPlaylistBox::OnDropData(IDataObject* data, POINT pt, COV_OVTLCViewItem* item) {
  if (m_pPlaylist == nullptr) return CFilesListboxPlayable::OnDropData(data, pt, item);
  const bool own = m_pOwnDrag != nullptr && COvDataObject_Jorvo::FromDataObject(data) == m_pOwnDrag;
  // A drop below the last row has no item, and the null target moves the rows to the end.
  // MoveSelectionBefore checks the sort order again. Foreign data is ignored.
  if (own) MoveSelectionBefore(AsEntryItem(item));
  return 0;
}
