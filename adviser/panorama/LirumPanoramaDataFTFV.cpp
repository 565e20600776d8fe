/*
 * Turns the calls of a file view's core into song records and reports the result to the listeners.
 * BeginUpdate fixes the update kind and the order kind, AddItem makes records during the update,
 * and EndUpdate sends the notifications and, for an ordered list, builds the relation path. New
 * records start without positions: BuildFromDefinition fills in the whole set, while EndUpdate
 * computes just the songs that an update of a filled set changed. The song vector owns one
 * reference per record and the path owns its own; the item map and the path start are plain
 * pointers, so removal has to clear them too.
 */
#include "adviser/panorama/LirumPanoramaDataFTFV.h"

#include <algorithm>
#include <cmath>

#include "adviser/panorama/LirumPanoramaDataType.h"
#include "playlists/PlaylistView.h"
#include "views/core/DBVCore.h"
#include "views/core/FVCore.h"
#include "views/lists/FVFileItem.h"

// ---- song record ----

CLirumPanoramaSongInfo::CLirumPanoramaSongInfo(std::uint64_t songId, CFTFVItem* item, size_t coordinates)
    : m_nSongId(songId), m_pItem(item), m_coordinates(coordinates, -1.0f) {
  if (m_pItem != nullptr) m_pItem->AddRef();
}

CLirumPanoramaSongInfo::~CLirumPanoramaSongInfo() {
  DetachItem();
  SetNode(nullptr);
}

void CLirumPanoramaSongInfo::SetNode(I3dBase* node) {
  // The new node is referenced before the old one is released, so setting the node the record
  // already holds cannot drop its last reference in between.
  if (node != nullptr) node->AddRef();
  if (m_pNode != nullptr) m_pNode->Release();
  m_pNode = node;
}

ULONG CLirumPanoramaSongInfo::Release() {
  // The count is kept in a local because the members are gone after the delete.
  const ULONG left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}

void CLirumPanoramaSongInfo::DetachItem() {
  CFTFVItem* item = m_pItem;
  // The member is cleared before the release, so code reached from the item's release finds no
  // half-dropped link. A second call does nothing, which lets the destructor detach again after
  // RemoveItem or ReleaseAllSongs already did.
  m_pItem = nullptr;
  if (item != nullptr) item->Release();
}

void CLirumPanoramaSongInfo::CopyValuesFrom(const CLirumPanoramaSongInfo& other) {
  if (&other == this) return;
  // The assignment also takes over the other record's slot count. The song id, scene node, visual
  // state, refresh state and marker state stay this record's own.
  m_coordinates = other.m_coordinates;
  m_bMarked = other.m_bMarked;
  m_bSelected = other.m_bSelected;
  m_nScreenX = other.m_nScreenX;
  m_nScreenY = other.m_nScreenY;
  m_bInView = other.m_bInView;
  m_bPath = other.m_bPath;
  m_nPathKind = other.m_nPathKind;
  if (other.m_pItem != m_pItem) {
    // The new item gets its reference before the old one is dropped; equal items skip the exchange
    // and keep the one reference they have.
    if (other.m_pItem != nullptr) other.m_pItem->AddRef();
    DetachItem();
    m_pItem = other.m_pItem;
  }
}

// ---- base ----

CLirumPanoramaDataBase::~CLirumPanoramaDataBase() {
  // Gives back the vector's references. For the derived data set the vector is already empty here,
  // because its destructor runs first and calls ReleaseAllSongs.
  for (CLirumPanoramaSongInfo* song : m_songs) song->Release();
  m_songs.clear();
}

ULONG CLirumPanoramaDataBase::Release() {
  const ULONG left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}

void CLirumPanoramaDataBase::ReleaseModels() {
  Lock();
  for (CLirumPanoramaSongInfo* song : m_songs) song->SetNode(nullptr);
  Unlock();
}

TLirumPanoramaSongs CLirumPanoramaDataBase::CopySongs() {
  // Copying and counting happen under one lock; otherwise another thread could release a record
  // after its pointer was copied but before it was counted.
  OvOSAL::OvCriticalSectionLock guard(m_lock);
  TLirumPanoramaSongs copy = m_songs;
  for (CLirumPanoramaSongInfo* song : copy) song->AddRef();
  return copy;
}

// Linear search in delivery order. When two items share a title id, the first one delivered is
// found. For the live vector the caller holds the lock.
int CLirumPanoramaDataBase::FindSongIndex(const TLirumPanoramaSongs& songs, std::uint64_t songId) {
  for (size_t i = 0; i < songs.size(); ++i)
    if (songs[i]->GetSongId() == songId) return static_cast<int>(i);
  return -1;
}

int CLirumPanoramaDataBase::CountMarked(const TLirumPanoramaSongs& songs) {
  return static_cast<int>(std::count_if(songs.begin(), songs.end(), [](auto* s) { return s->m_bMarked; }));
}

// ---- the file view's data set ----

CLirumPanoramaDataFTFV::~CLirumPanoramaDataFTFV() {
  ReleaseAllSongs();
  m_pDefinition = nullptr;
}

void CLirumPanoramaDataFTFV::SetDefinition(CLirumPanoramaDataDefinition* definition, float xFactor) {
  m_pDefinition = definition;
  m_fXFactor = xFactor;
}

void CLirumPanoramaDataFTFV::ComputeSong(CLirumPanoramaSongInfo* song, ILirumPanoramaSimilarity* similarity) {
  auto* item = dynamic_cast<CFVFileItem*>(song->GetItem());
  if (item == nullptr || m_pDefinition == nullptr || m_pDefinition->GetCount() == 0) return;
  // The slot count was fixed when the record was made, so a later definition with more entries
  // fills just the slots the record has.
  for (size_t slot = 0; slot < song->GetCoordinateCount(); ++slot) {
    ILirumPanoramaDataType* type = m_pDefinition->GetAt(slot);
    float value = type != nullptr ? type->GetPosition(similarity, song->GetSongIdLow(), song->GetSongIdHigh(), item)
                                  : ILirumPanoramaDataType::kNoValue;
    // Only X is stretched: a position of 0.5 with a factor of 1.6 is stored as 0.8. FindNextSong
    // measures its distances on these stretched values.
    if (slot == 0) value *= m_fXFactor;
    song->SetCoordinate(slot, value);
  }
}

int CLirumPanoramaDataFTFV::BuildFromDefinition(CLirumPanoramaDataDefinition* definition, float xFactor) {
  SetDefinition(definition, xFactor);
  ILirumPanoramaSimilarity* similarity = GetLirumPanoramaSimilarity();
  // The definition and factor are stored by now, so AddItem can use them later, but the records
  // keep the coordinates they had. The result is 1 here as well.
  if (!similarity->HasSimilarityObject()) return 1;
  OvOSAL::OvCriticalSectionLock guard(m_lock);
  for (CLirumPanoramaSongInfo* song : m_songs) ComputeSong(song, similarity);
  return 1;
}

CLirumPanoramaSongInfo* CLirumPanoramaDataFTFV::FindSong(CFTFVItem* item) const {
  // Takes no lock itself. Null is never a key, since AddItem refuses whatever is not a file item,
  // so a null item gives null.
  auto found = m_byItem.find(item);
  return found != m_byItem.end() ? found->second : nullptr;
}

CFTFVItem* CLirumPanoramaDataFTFV::GetNextItem(CFTFVItem* item) {
  OvOSAL::OvCriticalSectionLock guard(m_lock);
  // Null starts the walk and null ends it, so a caller can loop by passing each answer back in.
  // Each step searches the vector again, and the returned item carries no extra reference.
  if (item == nullptr) return m_songs.empty() ? nullptr : m_songs.front()->GetItem();
  CLirumPanoramaSongInfo* song = FindSong(item);
  auto at = std::find(m_songs.begin(), m_songs.end(), song);
  if (song == nullptr || at == m_songs.end() || at + 1 == m_songs.end()) return nullptr;
  return (*(at + 1))->GetItem();
}

int CLirumPanoramaDataFTFV::AddItem(CFTFVItem* item) {
  if (m_nUpdateKind == 3) {
    // A sort hands the items again in their new order; the songs stay.
    if (dynamic_cast<CFVFileItem*>(item) != nullptr && IsOrdered()) m_ordered.push_back(item);
    return 0;
  }
  // Outside a running update the kind is 6 or 7, so an item inserted then makes no song.
  if (m_nUpdateKind != 0 && m_nUpdateKind != 1) return 0;
  if (m_pDefinition == nullptr || !m_bHasSimilarity) return 0;
  auto* file = dynamic_cast<CFVFileItem*>(item);
  int fileId = 0;
  // An item that already has a record is refused, which keeps one record per item and one entry in
  // the order.
  if (file == nullptr || !file->GetFileId(&fileId) || FindSong(item) != nullptr) return 0;
  std::uint64_t songId = 0;
  // Without a title id the file id serves as the song id: file id 42 gives a low half of 42 and a
  // high half of 0 for the axis types.
  if (!file->GetTitleId(songId)) songId = static_cast<std::uint64_t>(fileId);
  auto* song = new CLirumPanoramaSongInfo(songId, item, m_pDefinition->GetCount());
  {
    OvOSAL::OvCriticalSectionLock guard(m_lock);
    m_songs.push_back(song);
    m_byItem[item] = song;
  }
  if (IsOrdered()) m_ordered.push_back(item);
  ++m_nAddedCount;
  // Only an update that began with songs queues the item for EndUpdate. In a first fill the record
  // keeps -1 in its slots until BuildFromDefinition runs.
  if (m_nUpdateKind == 1 && m_nStartCount != 0) m_changed.push_back(item);
  return 1;
}

void CLirumPanoramaDataFTFV::ReleaseAllSongs() {
  TLirumPanoramaSongs released;
  {
    OvOSAL::OvCriticalSectionLock guard(m_lock);
    // The swap empties the vector in one step under the lock, and the releases run after the lock
    // is gone, so no item or record is destroyed while a reader waits.
    released.swap(m_songs);
    m_byItem.clear();
  }
  for (CLirumPanoramaSongInfo* song : released) {
    // Detached first because a holder of CopySongs or the path may keep the record alive; its
    // GetItem then answers null.
    song->DetachItem();
    song->Release();
  }
  // Resetting the start count matters when the core clears the list inside an update: with 100
  // songs at the start, a clear and 40 new items, EndUpdate reports 40 and not -60.
  m_nStartCount = 0;
  m_nAddedCount = 0;
  m_changed.clear();
  m_ordered.clear();
  m_pPathStart = nullptr;
  m_nOrderIndex = 0;
  ClearPath();
}

int CLirumPanoramaDataFTFV::OrderKindOf(CFTFVCore* core) {
  if (core == nullptr) return eOrderNone;
  // Checked before the sort state, so a playlist stays kind 3 whatever column it is sorted by.
  // Below, a reference title wins over the column: column 3 with a reference title is still the
  // similarity order.
  if (dynamic_cast<IPlaylistView*>(core) != nullptr) return eOrderPlaylist;
  CFTFVSortingState* state = nullptr;
  core->GetRequestedSortState(&state);
  int kind = eOrderNone;
  if (state != nullptr) {
    if (auto* sorting = dynamic_cast<CFVSortingState*>(state); sorting != nullptr && sorting->m_nReferenceTitleId != 0)
      kind = eOrderSimilar;
    else if (state->m_nColumn == kAlbumSortColumn)
      kind = eOrderAlbum;
    state->Release();
  }
  return kind;
}

void CLirumPanoramaDataFTFV::BeginUpdate(int kind, CFTFVCore* core) {
  // A null core keeps the one known from SetCore or an earlier update.
  if (core != nullptr) m_pCore = core;
  m_nUpdateKind = kind;
  // Saved before it is overwritten, so EndUpdate can tell that a similarity order has just ended.
  m_nPreviousOrderKind = m_nOrderKind;
  m_nOrderKind = OrderKindOf(m_pCore);
  // Full updates and sorts deliver the whole order again, so it is collected from scratch. Other
  // kinds keep it: items of an incremental update are appended behind the existing ones and the
  // path start carries over.
  if (kind == 0 || kind == 3) {
    m_ordered.clear();
    m_pPathStart = nullptr;
  }
  if (kind == 0 || kind == 1) {
    // Asked once per update: the technology's access is a round trip to
    // its own thread, too slow for every item of a large library.
    m_bHasSimilarity = GetLirumPanoramaSimilarity()->HasSimilarityObject();
    OvOSAL::OvCriticalSectionLock guard(m_lock);
    m_nStartCount = static_cast<int>(m_songs.size());
    m_nAddedCount = 0;
  }
}

void CLirumPanoramaDataFTFV::EndUpdate(int kind, CFTFVCore*) {
  const bool listeners = !IsEmpty();
  if (kind == 0 && listeners) {
    int now = 0;
    {
      OvOSAL::OvCriticalSectionLock guard(m_lock);
      now = static_cast<int>(m_songs.size());
    }
    // Counted from the vector, so removals during the update lower the number.
    const int added = now - m_nStartCount;
    ForEachListener([&](ILirumPanoramaDataNotify* l) { l->OnDataState(added); });
  } else if (kind == 1 && listeners) {
    if (m_nStartCount == 0) ForEachListener([&](ILirumPanoramaDataNotify* l) { l->OnDataState(m_nAddedCount); });
  }
  if (kind == 1 && !m_changed.empty()) {
    // A filled set is not built again for an update: the songs it added or
    // whose items took new values get their places here.
    ILirumPanoramaSimilarity* similarity = GetLirumPanoramaSimilarity();
    for (CFTFVItem* item : m_changed)
      if (CLirumPanoramaSongInfo* song = FindSong(item)) ComputeSong(song, similarity);
    // Items removed since they were queued have no record any more, so the lookup above passes
    // over them.
    m_changed.clear();
    ForEachListener([&](ILirumPanoramaDataNotify* l) { l->OnDataUpdated(); });
  } else if (kind == 3 || kind == 4) {
    ForEachListener([&](ILirumPanoramaDataNotify* l) { l->OnDataUpdated(); });
  }
  if (!m_ordered.empty() && IsOrdered()) {
    BuildPath(kind);
    // The other relation of the song panel ends: a list shows one order.
    if (m_nOrderKind == eOrderSimilar) NotifyMarkers({}, eOrderAlbum);
    if (m_nOrderKind == eOrderAlbum) NotifyMarkers({}, eOrderSimilar);
    // The path can be empty when no start song was found; the listeners then hear that this
    // relation has ended. The path drops its references at the next ClearPath, so a listener that
    // keeps a song needs its own.
    NotifyMarkers(m_path, m_nOrderKind);
    ForEachListener([&](ILirumPanoramaDataNotify* l) { l->OnDataUpdated(); });
  } else if (m_nPreviousOrderKind == eOrderSimilar && m_nOrderKind != eOrderSimilar) {
    // The similarity order ended: so does its relation, and its songs no
    // longer mark where a relation begins (an album path would start at
    // the first of them).
    ClearPath();
    {
      OvOSAL::OvCriticalSectionLock guard(m_lock);
      for (CLirumPanoramaSongInfo* song : m_songs)
        if (song->m_nPathKind == eOrderSimilar) {
          song->m_bPath = false;
          song->m_nPathKind = eOrderNone;
        }
    }
    NotifyMarkers({}, eOrderSimilar);
    ForEachListener([&](ILirumPanoramaDataNotify* l) { l->OnDataUpdated(); });
    // A second EndUpdate without a BeginUpdate would otherwise end the relation again.
    m_nPreviousOrderKind = m_nOrderKind;
    m_pPathStart = nullptr;
    m_ordered.clear();
  }
  m_nUpdateKind = 6;
}

void CLirumPanoramaDataFTFV::ClearPath() {
  TLirumPanoramaSongs old;
  old.swap(m_path);
  for (CLirumPanoramaSongInfo* song : old) song->Release();
  m_nPathKind = eOrderNone;
}

bool CLirumPanoramaDataFTFV::BuildPath(int kind) {
  // Takes at most 11 songs from the start onwards. With 30 ordered items and a start at index 5
  // the path holds 5 to 15; with a start at 25 it holds the last five. Items without a record are
  // passed over and do not count.
  ClearPath();
  m_nPathKind = m_nOrderKind;
  // A playlist and a similarity order are their relation from the first
  // song on after a full update; otherwise (and for the album order) the
  // path begins at the song a relation was asked for, or where the last
  // one began.
  const bool fromFirst = (m_nOrderKind == eOrderPlaylist || m_nOrderKind == eOrderSimilar) && kind == 0;
  bool started = fromFirst;
  for (CFTFVItem* item : m_ordered) {
    if (m_path.size() >= kMaxPathSongs) break;
    CLirumPanoramaSongInfo* song = FindSong(item);
    if (song == nullptr) continue;
    if (!started) {
      if (!song->m_bPath && song != m_pPathStart) continue;
      // The request flag is used up here, and the start pointer remembers the song instead, so a
      // following incremental update begins at the same place.
      song->m_bPath = false;
      m_pPathStart = song;
      started = true;
    }
    if (fromFirst) {
      // Each song taken by a full update is flagged. A later sort or incremental update then
      // starts at the first flagged song in the new order, and EndUpdate clears the flags of kind
      // 4 when the similarity order ends.
      song->m_bPath = true;
      song->m_nPathKind = m_nOrderKind;
    }
    song->AddRef();
    m_path.push_back(song);
  }
  return !m_path.empty();
}

void CLirumPanoramaDataFTFV::NotifyMarkers(const TLirumPanoramaSongs& songs, int kind) {
  ForEachListener([&](ILirumPanoramaDataNotify* l) { l->OnMarkersChanged(songs, kind); });
}

bool CLirumPanoramaDataFTFV::IsItemActive(CFTFVItem* item) const {
  const CLirumPanoramaSongInfo* song = FindSong(item);
  return song != nullptr && song->m_bMarked;
}

void CLirumPanoramaDataFTFV::OnItemChosen(CFTFVItem* item, bool flag) {
  if (!flag) return;
  CLirumPanoramaSongInfo* song = dynamic_cast<CFVFileItem*>(item) != nullptr ? FindSong(item) : nullptr;
  if (song == nullptr) return;
  // The list is a temporary with uncounted songs, valid for the duration of the notification.
  NotifyMarkers({song}, 2);
}

// Parent and position are ignored: records and order follow the sequence of the calls.
void CLirumPanoramaDataFTFV::InsertItem(CFTFVItem* item, CFTFVItem*, CFTFVItem*) { AddItem(item); }

void CLirumPanoramaDataFTFV::RemoveItem(CFTFVItem* item, bool) {
  CLirumPanoramaSongInfo* song = nullptr;
  {
    OvOSAL::OvCriticalSectionLock guard(m_lock);
    song = FindSong(item);
    if (song == nullptr) return;
    m_byItem.erase(item);
    m_songs.erase(std::remove(m_songs.begin(), m_songs.end(), song), m_songs.end());
  }
  m_ordered.erase(std::remove(m_ordered.begin(), m_ordered.end(), item), m_ordered.end());
  // Every uncounted pointer to the record or item is cleared before the releases below, which may
  // destroy both. A path that holds the record keeps it alive, without an item.
  if (m_pPathStart == song) m_pPathStart = nullptr;
  song->DetachItem();
  song->Release();
  ForEachListener([&](ILirumPanoramaDataNotify* l) { l->OnDataUpdated(); });
}

void CLirumPanoramaDataFTFV::ReplaceItem(CFTFVItem* existing, CFTFVItem*) {
  // The core keeps the existing item and copies the new values into it
  // after this call: its song stays and gets its new place at the update's
  // end.
  if (FindSong(existing) != nullptr) m_changed.push_back(existing);
}

void CLirumPanoramaDataFTFV::RemoveAllItems(int flag) {
  // Asked to keep them, or a sort that empties the list before it
  // re-inserts the same items: the songs stay.
  if (flag != 0 || m_nUpdateKind == 3) return;
  // Inside an incremental update this also makes the items that follow count as a first fill.
  ReleaseAllSongs();
  ForEachListener([&](ILirumPanoramaDataNotify* l) { l->OnDataCleared(); });
  ForEachListener([&](ILirumPanoramaDataNotify* l) { l->OnDataUpdated(); });
}

void CLirumPanoramaDataFTFV::ShowItem(CFTFVItem* item, bool visible) { SetItemMark(item, visible); }

void CLirumPanoramaDataFTFV::SetItemMark(CFTFVItem* item, bool marked) {
  // Changes the flag without a notification; MarkPlayingItem is the variant the listeners hear of.
  if (CLirumPanoramaSongInfo* song = FindSong(item)) song->m_bMarked = marked;
}

bool CLirumPanoramaDataFTFV::IsItemShown(CFTFVItem* item) {
  CLirumPanoramaSongInfo* song = FindSong(item);
  return song != nullptr && song->m_bMarked;
}

void CLirumPanoramaDataFTFV::MarkItem(CFTFVItem* item) { MarkPlayingItem(item); }

void CLirumPanoramaDataFTFV::MarkPlayingItem(CFTFVItem* item) {
  CLirumPanoramaSongInfo* song = FindSong(item);
  if (song == nullptr) return;
  // A song hidden by a filter becomes shown when it plays, so IsItemActive answers true for it.
  song->m_bMarked = true;
  ForEachListener([&](ILirumPanoramaDataNotify* l) { l->OnPlayingSongChanged(song); });
}

void CLirumPanoramaDataFTFV::SetPlayingItem(CLirumPanoramaSongInfo* song) {
  // Index 0 therefore stands both for the first item and for a song that is not in the order.
  m_nOrderIndex = 0;
  if (song == nullptr) return;
  for (size_t i = 0; i < m_ordered.size(); ++i)
    if (FindSong(m_ordered[i]) == song) {
      m_nOrderIndex = static_cast<int>(i);
      return;
    }
}

CFTFVItem* CLirumPanoramaDataFTFV::FindNextSong(CFTFVItem* item, const std::set<int>& excluded, bool& noneFound) {
  noneFound = true;
  // In an ordered list the excluded ids play no part and there is no wrap to the front. For A, B,
  // C, D with B playing and C hidden the answer is D. If D is hidden too, D is still returned but
  // noneFound stays true. An item that is not in the order starts the search at the first entry.
  if (m_ordered.size() >= 2) {
    auto at = std::find(m_ordered.begin(), m_ordered.end(), item);
    CFTFVItem* last = nullptr;
    for (auto next = at == m_ordered.end() ? m_ordered.begin() : at + 1; next != m_ordered.end(); ++next) {
      CLirumPanoramaSongInfo* song = FindSong(*next);
      if (song == nullptr) continue;
      last = *next;
      if (song->m_bMarked) {
        noneFound = false;
        return *next;
      }
    }
    return last;
  }
  // An order of a single item has no follower, and the search in space is not tried.
  if (!m_ordered.empty()) return nullptr;
  CLirumPanoramaSongInfo* from = FindSong(item);
  if (from == nullptr) return nullptr;
  // The nearest shown library song in space; far outliers never count.
  constexpr double kFarthest = 500000.0;
  CFTFVItem* best = nullptr;
  double bestDistance = kFarthest;
  OvOSAL::OvCriticalSectionLock guard(m_lock);
  for (CLirumPanoramaSongInfo* song : m_songs) {
    auto* file = dynamic_cast<CDBVFileItem*>(song->GetItem());
    // The playing song itself would win with distance 0, so it is left out.
    if (file == nullptr || song == from || !song->m_bMarked) continue;
    int recordId = 0;
    if (!file->GetFileId(&recordId) || excluded.count(recordId) != 0) continue;
    double sum = 0;
    // Only X, Y and Z count, not size, colour or transparency. Differences of 3, 4 and 0 give a
    // distance of 5.
    for (size_t axis = 0; axis < 3; ++axis) {
      const double d = static_cast<double>(song->GetCoordinate(axis)) - from->GetCoordinate(axis);
      sum += d * d;
    }
    const double distance = std::sqrt(sum);
    // The strict comparison keeps the earlier song on a tie and rejects one exactly at the limit.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = file;
    }
  }
  if (best != nullptr) noneFound = false;
  return best;
}

bool CLirumPanoramaDataFTFV::RefreshSongInfo(CLirumPanoramaSongInfo& record) {
  if (record.GetSongId() == 0) return false;
  OvOSAL::OvCriticalSectionLock guard(m_lock);
  const int index = FindSongIndex(m_songs, record.GetSongId());
  // The record is left untouched here. False can also mean a song that is found but hidden, so a
  // caller tells the two apart by the state of 3, provided it was not 3 before the call.
  if (index < 0) return false;
  const CLirumPanoramaSongInfo& song = *m_songs[static_cast<size_t>(index)];
  // The lock is held during the copy, so the song and its item cannot be released halfway.
  record.CopyValuesFrom(song);
  record.m_nState = 3;
  return song.m_bMarked;
}

CFTFVItem* CLirumPanoramaDataFTFV::GetFirstSelectedItem() {
  OvOSAL::OvCriticalSectionLock guard(m_lock);
  // First means first in delivery order, not in the sorted order. The item is returned without a
  // reference of its own.
  for (CLirumPanoramaSongInfo* song : m_songs)
    if (song->m_bSelected) return song->GetItem();
  return nullptr;
}
