/*
 * Keeps the playlist's entries in two structures at once: the base list's tree, where album groups
 * hold the rows, and m_chain, the same rows in playlist order. InsertItem puts a row into both and
 * DeleteItem takes it out of both, making and removing groups as needed. The walks and index
 * queries answer from the chain, so callers step from entry to entry and don't meet a group. With
 * tree mode off the overrides hand over to CPlaylistBox, and switching the mode empties and
 * refills the list.
 */
#include "playlists/views/PLBTree.h"

#include <algorithm>

#include "appgui/MVJorvoItem.h"
#include "appgui/PlaylistEntry.h"
#include "media/FileInfo.h"
#include "playback/SetupPlaylist.h"
#include "platform/mfc/AfxWin.h"

namespace {

OvOSAL::OvString Text(UINT id, const wchar_t* fallback) {
  CString text;
  if (!text.LoadString(id)) text = fallback;
  return OvOSAL::OvString(static_cast<const wchar_t*>(text));
}

OvOSAL::OvString ArtistText(CFileInfo* record) {
  if (record->HasArtist() && !record->GetArtist().IsEmpty()) return record->GetArtist();
  return Text(CPLBTree::kTextUnknownArtist, L"unbekannter Künstler");
}

OvOSAL::OvString AlbumText(CFileInfo* record) {
  if (record->HasAlbum() && !record->GetAlbum().IsEmpty()) return record->GetAlbum();
  return Text(CPLBTree::kTextUnknownAlbum, L"unbekanntes Album");
}

// A group is a tree item without a file record. Null gives null, so a missing sibling or parent
// can be passed in.
CMVPLBTreeItem* AsGroup(COV_OVTLCViewItem* item) {
  auto* node = dynamic_cast<CMVPLBTreeItem*>(item);
  return node != nullptr && node->CMVJorvoItem::GetFileInfo() == nullptr ? node : nullptr;
}

}  // namespace

CPLBTree::CPLBTree() = default;

CPLBTree::~CPLBTree() = default;

// Returns -1 for a row outside the chain. A stale place is repaired by renumbering from
// m_chainKnown on: with rows 0 to 4 and row 2 removed, m_chainKnown is 2 and the next row still
// says 3; asking for it renumbers places 2 and 3 and returns 2.
int CPLBTree::ChainIndex(COV_OVTLCViewItem* item) const {
  const auto found = m_chainIndex.find(item);
  if (found == m_chainIndex.end()) return -1;
  const size_t at = static_cast<size_t>(found->second);
  // The identity test is needed as well as the range: after an insertion at 1, m_chainKnown is 2
  // while the row pushed on to 2 still says 1.
  if (at < m_chainKnown && m_chain[at] == item) return found->second;
  for (size_t k = m_chainKnown; k < m_chain.size(); ++k) m_chainIndex[m_chain[k]] = static_cast<int>(k);
  m_chainKnown = m_chain.size();
  return m_chainIndex[item];
}

// Touches only the chain, not the tree, and does nothing for a row that isn't in it. The rows
// behind move up by one, so their stored places stop counting as known.
void CPLBTree::Unlink(COV_OVTLCViewItem* item) {
  const int index = ChainIndex(item);
  if (index < 0) return;
  m_chain.erase(m_chain.begin() + index);
  m_chainIndex.erase(item);
  m_chainKnown = std::min(m_chainKnown, static_cast<size_t>(index));
}

std::vector<CMVPLBTreeItem*> CPLBTree::GetGroups() {
  std::vector<CMVPLBTreeItem*> groups;
  // The qualified call matters: this class's own GetChildItem(nullptr) gives the first chain row
  // in tree mode, not the first group.
  for (COV_OVTLCViewItem* i = CPlaylistBox::GetChildItem(nullptr); i != nullptr; i = GetNextSiblingItem(i))
    if (CMVPLBTreeItem* group = AsGroup(i)) groups.push_back(group);
  return groups;
}

CMVPLBTreeItem* CPLBTree::FindGroup(CFileInfo* record) {
  const OvOSAL::OvString fallback = Text(kTextUnknownAlbum, L"unbekanntes Album");
  for (CMVPLBTreeItem* group : GetGroups())
    if (group->MatchesAlbum(record, fallback)) return group;
  return nullptr;
}

// The first top-level row whose label sorts after the group's (ignoring
// case), null for the end.
COV_OVTLCViewItem* CPLBTree::TopLevelAfter(CMVPLBTreeItem* group) {
  // The group itself may be in the list already or not yet. Equal labels don't stop the search, so
  // it lands behind its equals.
  for (CMVPLBTreeItem* other : GetGroups())
    if (other != group && group->CompareGroup(other) < 0) return other;
  return nullptr;
}

// A group whose label changed goes to its place in the label order, with
// its rows in playlist order.
void CPLBTree::PlaceGroup(CMVPLBTreeItem* group) {
  COV_OVTLCViewItem* prev = GetPrevSiblingItem(group);
  COV_OVTLCViewItem* next = GetNextSiblingItem(group);
  // A missing neighbour counts as in order, and so does an equal label.
  const bool inOrder = (AsGroup(prev) == nullptr || AsGroup(prev)->CompareGroup(group) <= 0) &&
                       (AsGroup(next) == nullptr || group->CompareGroup(AsGroup(next)) <= 0);
  if (inOrder) {
    InvalidateItem(group);
    return;
  }
  // Collected first, because unlinking a row would break the sibling walk.
  std::vector<COV_OVTLCViewItem*> children;
  for (COV_OVTLCViewItem* c = CPlaylistBox::GetChildItem(group); c != nullptr; c = GetNextSiblingItem(c))
    children.push_back(c);
  // Goes past this class's DeleteItem, which would also take the rows out of the chain; the sort
  // below needs their places there.
  for (COV_OVTLCViewItem* c : children) COvBaseListbox_Jorvo::DeleteItem(c, true);
  COvBaseListbox_Jorvo::DeleteItem(group, true);
  CPlaylistBox::InsertItem(group, nullptr, TopLevelAfter(group));
  std::sort(children.begin(), children.end(),
            [this](COV_OVTLCViewItem* a, COV_OVTLCViewItem* b) { return ChainIndex(a) < ChainIndex(b); });
  for (COV_OVTLCViewItem* c : children) CPlaylistBox::InsertItem(c, group, nullptr);
}

BOOL CPLBTree::AddItem(COV_OVTLCViewItem* item) {
  if (!m_bTreeMode) return CPlaylistBox::AddItem(item);
  return InsertItem(item, nullptr, nullptr);
}

// The index is a place in the chain; one that is negative or past the end appends.
BOOL CPLBTree::InsertItemAt(COV_OVTLCViewItem* item, COV_OVTLCViewItem* parent, int index) {
  if (!m_bTreeMode) return CPlaylistBox::InsertItemAt(item, parent, index);
  COV_OVTLCViewItem* before = index >= 0 && index < static_cast<int>(m_chain.size()) ? m_chain[size_t(index)] : nullptr;
  return InsertItem(item, parent, before);
}

// In tree mode the parent is ignored, since the record's album decides the group. An item without
// a record is refused before anything changes.
BOOL CPLBTree::InsertItem(COV_OVTLCViewItem* item, COV_OVTLCViewItem* parent, COV_OVTLCViewItem* before) {
  if (!m_bTreeMode) return CPlaylistBox::InsertItem(item, parent, before);
  auto* entry = dynamic_cast<CMVPLBTreeItem*>(item);
  CFileInfo* record = entry != nullptr ? entry->CMVJorvoItem::GetFileInfo() : nullptr;
  if (record == nullptr) return FALSE;
  // 1. The playlist-order chain.
  Unlink(item);
  // Looked up after the unlink, so the place is already right for a moved row: moving row 1 before
  // row 4 gives 3. A row not in the chain, the item itself included, means the end.
  int at = before != nullptr ? ChainIndex(before) : -1;
  if (at < 0) at = static_cast<int>(m_chain.size());
  m_chain.insert(m_chain.begin() + at, entry);
  // The rows before it keep their places, the new one has its own.
  m_chainIndex[entry] = at;
  // With five known rows and an insertion at 2, places 0 to 2 stay known and the old rows 2 to 4
  // are renumbered later.
  if (m_chainKnown >= static_cast<size_t>(at)) m_chainKnown = static_cast<size_t>(at) + 1;
  // 2. The album's group, made where its label sorts.
  const OvOSAL::OvString artist = ArtistText(record);
  CMVPLBTreeItem* group = FindGroup(record);
  if (group == nullptr) {
    group = new CMVPLBTreeItem(artist, AlbumText(record));
    if (!CPlaylistBox::InsertItem(group, nullptr, TopLevelAfter(group))) {
      group->Release();
      Unlink(item);
      return FALSE;
    }
  }
  // 3. Inside the group the rows keep the playlist's order.
  COV_OVTLCViewItem* next = nullptr;
  // With children at places 1, 4 and 9 and this row at 6, it goes before the one at 9; without a
  // later child it goes last.
  const int mine = ChainIndex(item);
  for (COV_OVTLCViewItem* c = CPlaylistBox::GetChildItem(group); c != nullptr; c = GetNextSiblingItem(c))
    if (ChainIndex(c) > mine) {
      next = c;
      break;
    }
  if (!CPlaylistBox::InsertItem(item, group, next)) {
    Unlink(item);
    if (CPlaylistBox::GetChildItem(group) == nullptr) COvBaseListbox_Jorvo::DeleteItem(group, false);
    return FALSE;
  }
  // 4. Entries of different artists: the group shows the album alone.
  if (group->DropArtistIfDifferent(artist)) PlaceGroup(group);
  return TRUE;
}

BOOL CPLBTree::DeleteItem(COV_OVTLCViewItem* item, bool unlinkOnly) {
  if (!m_bTreeMode || item == nullptr) return CPlaylistBox::DeleteItem(item, unlinkOnly);
  if (CMVPLBTreeItem* group = AsGroup(item)) {
    // The rows leave the chain while the group's children can still be walked.
    for (COV_OVTLCViewItem* c = CPlaylistBox::GetChildItem(group); c != nullptr; c = GetNextSiblingItem(c)) Unlink(c);
    return CPlaylistBox::DeleteItem(group, unlinkOnly);
  }
  Unlink(item);
  // The parent is read before the deletion, after which the item may be gone. A group that loses
  // its last row is deleted too, even when the row is only unlinked.
  CMVPLBTreeItem* group = AsGroup(GetParentItem(item));
  const BOOL result = CPlaylistBox::DeleteItem(item, unlinkOnly);
  if (group != nullptr && CPlaylistBox::GetChildItem(group) == nullptr) CPlaylistBox::DeleteItem(group, false);
  return result;
}

// The base walks the top level (groups and their rows), not the chain.
BOOL CPLBTree::DeleteAllItems() {
  const bool tree = m_bTreeMode;
  // With the flag off, overrides reached from the base act as the plain list's; otherwise its walk
  // would start at a chain row instead of a group.
  m_bTreeMode = false;
  const BOOL result = CPlaylistBox::DeleteAllItems();
  m_bTreeMode = tree;
  m_chain.clear();
  m_chainIndex.clear();
  m_chainKnown = 0;
  return result;
}

COV_OVTLCViewItem* CPLBTree::GetChildItem(COV_OVTLCViewItem* item) {
  if (!m_bTreeMode || item != nullptr) return CPlaylistBox::GetChildItem(item);
  return m_chain.empty() ? nullptr : m_chain.front();
}

COV_OVTLCViewItem* CPLBTree::GetNextItem(COV_OVTLCViewItem* item) {
  // Groups have no place in the chain, so stepping from one falls back to the base walk.
  const int index = m_bTreeMode ? ChainIndex(item) : -1;
  if (index < 0) return CPlaylistBox::GetNextItem(item);
  return index + 1 < static_cast<int>(m_chain.size()) ? m_chain[size_t(index + 1)] : nullptr;
}

COV_OVTLCViewItem* CPLBTree::GetPrevItem(COV_OVTLCViewItem* item) {
  const int index = m_bTreeMode ? ChainIndex(item) : -1;
  if (index < 0) return CPlaylistBox::GetPrevItem(item);
  return index > 0 ? m_chain[size_t(index - 1)] : nullptr;
}

COV_OVTLCViewItem* CPLBTree::GetItemByIndex(int n) {
  if (!m_bTreeMode) return CPlaylistBox::GetItemByIndex(n);
  return n >= 0 && n < static_cast<int>(m_chain.size()) ? m_chain[size_t(n)] : nullptr;
}

int CPLBTree::GetItemIndex(COV_OVTLCViewItem* item) {
  if (!m_bTreeMode) return CPlaylistBox::GetItemIndex(item);
  return ChainIndex(item);
}

int CPLBTree::CountEntryRows() {
  if (!m_bTreeMode) return CPlaylistBox::CountEntryRows();
  return static_cast<int>(m_chain.size());
}

void CPLBTree::OnItemDblClick(COV_OVTLCViewItem* item, POINT point) {
  if (m_bTreeMode && AsGroup(item) != nullptr) return;
  CPlaylistBox::OnItemDblClick(item, point);
}

CMVPlaylistItem* CPLBTree::MakeItem(CPlaylistEntry* entry) {
  if (!m_bTreeMode || entry == nullptr) return CPlaylistBox::MakeItem(entry);
  auto* item = new CMVPLBTreeItem(entry->GetFileInfo(true), static_cast<int>(entry->GetSequenceNumber()));
  // A negative position becomes 0; cast directly, -1 would turn into a huge unsigned index.
  item->SetEntryIndex(static_cast<unsigned>(entry->m_nListPosition < 0 ? 0 : entry->m_nListPosition));
  return item;
}

void CPLBTree::SetTreeMode(bool on) {
  if (on == m_bTreeMode) return;
  // Empties the list under the old mode; the flag must change before the entries are appended, as
  // it decides which kind of row is made and where it goes.
  DeleteAllItems();
  m_bTreeMode = on;
  CSetupPlaylist* playlist = GetPlaylist();
  if (playlist == nullptr) return;
  for (int i = 0; i < playlist->GetCount(); ++i) {
    CPlaylistEntry* entry = playlist->GetEntryAt(i);
    if (entry == nullptr) continue;
    AppendEntryItem(entry);
    entry->Release();
  }
}
