#include "playlists/views/PLVCore.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cwchar>
#include <unordered_map>
#include <vector>

#include "appgui/ListColumnTable.h"
#include "appgui/MVJorvoItem.h"
#include "appgui/PlaylistEntry.h"
#include "foundation/TextCase.h"
#include "media/FileInfo.h"
#include "playback/SetupPlaylist.h"

namespace {

std::atomic<CPLVNumberColumnCtrl::StockIconSource> g_stockIcons{nullptr};

CPLVFileItem* AsEntry(CFTFVItem* item) { return static_cast<CPLVFileItem*>(item); }

// The tie-break of the playlist's columns: the higher position first.
bool HigherPosition(CFTFVItem* a, CFTFVItem* b) { return AsEntry(a)->GetPosition() > AsEntry(b)->GetPosition(); }

bool ByPosition(CFTFVItem* a, CFTFVItem* b) { return AsEntry(a)->GetPosition() < AsEntry(b)->GetPosition(); }

bool ByPlayCount(CFTFVItem* a, CFTFVItem* b) {
  const WORD x = AsEntry(a)->GetPlayCount(), y = AsEntry(b)->GetPlayCount();
  return x != y ? x < y : HigherPosition(a, b);
}

// Items without a value first, then by the value, ties by position.
template <class Value, bool (CFVFileItem::*Get)(Value&) const>
bool ByOptional(CFTFVItem* a, CFTFVItem* b) {
  Value x{}, y{};
  const bool hasX = (AsEntry(a)->*Get)(x), hasY = (AsEntry(b)->*Get)(y);
  if (hasX != hasY) return !hasX;
  if (hasX && x != y) return x < y;
  return HigherPosition(a, b);
}

bool ByRating(CFTFVItem* a, CFTFVItem* b) { return ByOptional<BYTE, &CFVFileItem::GetRating>(a, b); }
bool ByLastPlayed(CFTFVItem* a, CFTFVItem* b) {
  return ByOptional<std::uint64_t, &CFVFileItem::GetLastPlayed>(a, b);
}
bool ByAdded(CFTFVItem* a, CFTFVItem* b) {
  const std::uint64_t x = AsEntry(a)->GetAdded(), y = AsEntry(b)->GetAdded();
  if ((x != 0) != (y != 0)) return x == 0;
  if (x != y) return x < y;
  return HigherPosition(a, b);
}

std::uint64_t FileTimeOf(const SYSTEMTIME& time) {
  FILETIME file{};
  if (time.wYear == 0 || !::SystemTimeToFileTime(&time, &file)) return 0;
  return (static_cast<std::uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
}

// What the items show of a record is the same.
bool SameContent(const CFileInfo& a, const CFileInfo& b) {
  const FILETIME& ta = a.GetModified();
  const FILETIME& tb = b.GetModified();
  return ta.dwLowDateTime == tb.dwLowDateTime && ta.dwHighDateTime == tb.dwHighDateTime &&
         a.GetTitle() == b.GetTitle() && a.GetArtist() == b.GetArtist() && a.GetAlbum() == b.GetAlbum() &&
         a.GetGenre() == b.GetGenre() && a.GetComment() == b.GetComment() &&
         a.GetRating().IsValid() == b.GetRating().IsValid() &&
         a.GetRating().GetRatingByte() == b.GetRating().GetRatingByte() && a.GetPlayCount() == b.GetPlayCount() &&
         a.GetStreamLength() == b.GetStreamLength();
}

}  // namespace

// ---- items -----------------------------------------------------------------------------------------

CPLVFileItem::CPLVFileItem(LONG sequenceNumber, CFVolumeInfo* volume, int position, const CFileInfo* record,
                           CSetupPlaylist* playlist)
    : CFVFileItem(volume), m_nSequence(sequenceNumber), m_nPosition(position), m_pPlaylist(playlist) {
  if (record != nullptr) {
    m_pRecord = new CFileInfo(*record);
    m_pRecord->AddRef();
    SetFileInfo(m_pRecord);
  }
}

CPLVFileItem::~CPLVFileItem() {
  if (m_pRecord != nullptr) m_pRecord->Release();
}

bool CPLVFileItem::GetColumnText(int column, wchar_t* buffer, int size) {
  if (column != kNumberColumn) return CFVFileItem::GetColumnText(column, buffer, size);
  if (buffer == nullptr || size <= 0) return false;
  std::swprintf(buffer, static_cast<size_t>(size), L"%u", static_cast<unsigned>(m_nPosition + 1));
  return buffer[0] != 0;
}

CFileInfo* CPLVFileItem::GetFileInfo(bool withoutVerification) {
  if (m_pRecord == nullptr) return CFVFileItem::GetFileInfo(withoutVerification);
  m_pRecord->AddRef();
  return m_pRecord;
}

void CPLVFileItem::CopyFrom(const CPLVFileItem& other) {
  CopyValues(other);
  m_nPosition = other.m_nPosition;
  if (other.m_pRecord == nullptr || other.m_pRecord == m_pRecord) return;
  auto* copy = new CFileInfo(*other.m_pRecord);
  copy->AddRef();
  SetFileInfo(copy);
  if (m_pRecord != nullptr) m_pRecord->Release();
  m_pRecord = copy;
}

bool CPLVFileItem::IsSameEntry(CPlaylistEntry* entry) const {
  if (entry == nullptr || entry->m_nListPosition != m_nPosition) return false;
  CFileInfo* record = entry->GetFileInfo(true);
  const std::wstring mine = m_pRecord != nullptr ? std::wstring(static_cast<const wchar_t*>(m_pRecord->GetPath().ToString()))
                                                 : std::wstring();
  const std::wstring theirs =
      record != nullptr ? std::wstring(static_cast<const wchar_t*>(record->GetPath().ToString())) : std::wstring();
  return sonvera::text::EqualsNoCase(mine, theirs);
}

// ---- the number column -----------------------------------------------------------------------------

void CPLVNumberColumnCtrl::SetStockIconSource(StockIconSource source) { g_stockIcons.store(source); }

bool CPLVNumberColumnCtrl::DrawCell(HDC dc, const RECT& cell, CMVJorvoItem* item, CJorvoBaseListbox* list) {
  auto* group = dynamic_cast<CMVPLBTreeItem*>(item);
  if (group == nullptr || group->HasRecord()) return false;
  StockIconSource source = g_stockIcons.load();
  const bool expanded = list != nullptr && list->GetView() != nullptr && list->GetView()->IsItemExpanded(group);
  HICON icon = source != nullptr ? source(expanded ? 2 : 0) : nullptr;
  if (icon == nullptr) return false;
  ICONINFO info{};
  int width = 16, height = 16;
  if (::GetIconInfo(icon, &info)) {
    BITMAP bitmap{};
    if (info.hbmColor != nullptr && ::GetObjectW(info.hbmColor, sizeof bitmap, &bitmap)) {
      width = bitmap.bmWidth;
      height = bitmap.bmHeight;
    }
    if (info.hbmColor != nullptr) ::DeleteObject(info.hbmColor);
    if (info.hbmMask != nullptr) ::DeleteObject(info.hbmMask);
  }
  const int x = (cell.left + cell.right - width) / 2, y = (cell.top + cell.bottom - height) / 2;
  ::DrawIconEx(dc, x, y, icon, width, height, 0, nullptr, DI_NORMAL);
  return true;
}

// ---- the core ----------------------------------------------------------------------------------------

CPLVCore::CPLVCore(CFVCore* libraryCore) : m_pLibraryCore(libraryCore) {
  // The view shows the playlist in its own order until a column is chosen.
  m_pRequestedSort = new CFVSortingState(CPLVFileItem::kNumberColumn, false);
}

CPLVCore::~CPLVCore() {
  // The worker reads the playlist: it stops before the playlist goes.
  StopWorker();
  if (m_pShown != nullptr) {
    m_pShown->RemoveView(this);
    m_pShown->ReleaseReference();
  }
  for (CSetupPlaylist* playlist : m_recent) playlist->ReleaseReference();
}

void CPLVCore::SetPlaylist(CSetupPlaylist* playlist) {
  {
    OvOSAL::OvCriticalSectionLock hold(m_lock);
    if (playlist == m_pShown) return;
    if (m_pShown != nullptr) m_pShown->RemoveView(this);
    if (playlist != nullptr) playlist->AddReference();
    if (m_pShown != nullptr) m_pShown->ReleaseReference();
    m_pShown = playlist;
    m_pCurrent = nullptr;
    m_nCurrentId = 0;
  }
  if (playlist == nullptr) {
    RequestUpdate();
    return;
  }
  playlist->AddView(this);
  if (!playlist->IsDynamic()) {
    auto found = std::find(m_recent.begin(), m_recent.end(), playlist);
    if (found != m_recent.end()) {
      m_recent.erase(found);
    } else {
      playlist->AddReference();
    }
    m_recent.push_front(playlist);
    while (m_recent.size() > kRecentPlaylists) {
      m_recent.back()->ReleaseReference();
      m_recent.pop_back();
    }
  }
  RequestUpdate();
}

CPLVFileItem* CPLVCore::FindItem(LONG sequenceNumber) {
  OvOSAL::OvCriticalSectionLock hold(m_lock);
  auto found = m_byEntry.find(sequenceNumber);
  return found != m_byEntry.end() ? found->second : nullptr;
}

CFVolumeInfo* CPLVCore::VolumeFor(const CFileInfo&) {
  // One shared volume without root: the items' paths are the records'
  // own (folder and name), whichever drive they lie on.
  auto found = m_volumes.find(0);
  if (found != m_volumes.end()) return found->second;
  auto* volume = new CFVolumeInfo(0, CFVolumeInfo::eNetwork, L"");
  m_volumes[0] = volume;
  return volume;
}

CPLVFileItem* CPLVCore::CreateItem(CPlaylistEntry* entry, int index) {
  if (entry == nullptr) return nullptr;
  // The entry's place in the playlist's own order ("Nr."); the index is
  // the player's order, which follows the view's sort.
  const int position = entry->m_nListPosition >= 0 ? entry->m_nListPosition : index;
  CFileInfo* record = entry->GetFileInfo(true);
  if (record == nullptr) return nullptr;
  auto* item = new CPLVFileItem(entry->GetSequenceNumber(), VolumeFor(*record), position, record, m_pShown);
  const OvOSAL::OvPath& path = record->GetPath();
  item->SetDirectory(m_stringPool.Intern(path.GetRootAndDir()));
  item->SetFileName(m_stringPool.Intern(path.GetFileNameAndExt()));
  item->SetTitle(m_stringPool.Intern(record->GetTitle()));
  item->SetAlbum(m_stringPool.Intern(record->GetAlbum()));
  item->SetArtist(m_stringPool.Intern(record->GetArtist()));
  item->SetGenre(m_stringPool.Intern(record->GetGenre()));
  item->SetComment(m_stringPool.Intern(record->GetComment()));
  const WORD plays = static_cast<WORD>(std::clamp(record->GetPlayCount(), 0, 0xFFFF));
  item->SetPlayCount(&plays);
  if (record->GetRating().IsValid()) {
    const BYTE rating = record->GetRating().GetRatingByte();
    item->SetRating(&rating);
  }
  if (record->GetStreamLength() > 0) {
    const std::uint64_t length = static_cast<std::uint64_t>(record->GetStreamLength());
    item->SetLength(&length);
  }
  if (record->GetBitrate() > 0) {
    const float rate = record->GetBitrate();
    item->SetBitRate(&rate);
  }
  // The size counts towards the page's totals and fills the size column.
  if (record->HasFileSize()) {
    const std::uint64_t bytes = record->GetFileSize();
    item->SetFileSize(&bytes);
  }
  const FILETIME& modified = record->GetModified();
  item->SetModified((static_cast<std::uint64_t>(modified.dwHighDateTime) << 32) | modified.dwLowDateTime);
  item->SetAdded(FileTimeOf(record->GetInsertionTime()));
  if (record->GetLibraryFlags() & CFileInfo::eLibLastUseTimeValid) {
    const std::uint64_t last = FileTimeOf(record->GetLastUseTime());
    item->SetLastPlayed(&last);
  }
  return item;
}

void CPLVCore::IndexItem(CFVFileItem* item) {
  CFVCore::IndexItem(item);
  auto* entry = static_cast<CPLVFileItem*>(item);
  m_byEntry[entry->GetSequenceNumber()] = entry;
}

void CPLVCore::UnindexItem(CFVFileItem* item) {
  auto* entry = static_cast<CPLVFileItem*>(item);
  auto found = m_byEntry.find(entry->GetSequenceNumber());
  if (found != m_byEntry.end() && found->second == entry) m_byEntry.erase(found);
  if (item == m_pCurrent) m_pCurrent = nullptr;
  CFVCore::UnindexItem(item);
}

void CPLVCore::LoadItems(CFTFVSortingState*) {
  if (m_pShown == nullptr) return;
  const int count = m_pShown->GetCount();
  for (int index = 0; index < count; ++index) {
    CPlaylistEntry* entry = m_pShown->GetEntryAt(index);
    if (entry == nullptr) continue;
    // An update that ran before the first fill may have made it already.
    if (m_byEntry.count(entry->GetSequenceNumber()) == 0)
      if (CPLVFileItem* item = CreateItem(entry, index)) IndexItem(item);
    entry->Release();
  }
}

int CPLVCore::CollectChanges(CFVChangeMap& map, CUpdateJob* job) {
  const CFTFVFilterMask mask = BuildFilterMask(-1);
  std::map<LONG, CPLVFileItem*> unconfirmed = m_byEntry;
  bool moved = false, removed = false;
  int added = 0;
  if (m_pShown != nullptr) {
    // A dynamic playlist is not recomputed here: its recomputation tells
    // its views about a reset every time, which would ask for the next
    // refresh, and so on. It is recomputed where it is loaded.
    const int count = m_pShown->GetCount();
    for (int index = 0; index < count; ++index) {
      CPlaylistEntry* entry = m_pShown->GetEntryAt(index);
      if (entry == nullptr) continue;
      auto found = unconfirmed.find(entry->GetSequenceNumber());
      if (found != unconfirmed.end()) {
        CPLVFileItem* existing = found->second;
        unconfirmed.erase(found);
        CFileInfo* current = entry->GetFileInfo(true);
        if (existing->IsSameEntry(entry) && current != nullptr && existing->GetRecord() != nullptr &&
            !SameContent(*current, *existing->GetRecord())) {
          // The same file at the same place with other values (its tags
          // or the file changed): the item takes them.
          if (CPLVFileItem* fresh = CreateItem(entry, index))
            if (UpdateItem(fresh, existing, mask, map)) moved = true;
        } else if (!existing->IsSameEntry(entry)) {
          CPLVFileItem* fresh = CreateItem(entry, index);
          CFileInfo* now = entry->GetFileInfo(true);
          const bool samePath = now != nullptr && existing->GetRecord() != nullptr &&
                                now->GetPath().ToString().CompareNoCase(existing->GetRecord()->GetPath().ToString()) == 0;
          if (fresh == nullptr) {
            removed = true;
            RemoveItem(existing, mask, map);
          } else if (samePath) {
            // The entry moved: the item stays and takes the new position.
            if (UpdateItem(fresh, existing, mask, map)) moved = true;
          } else {
            // Another file: a new item replaces the old one.
            removed = true;
            RemoveItem(existing, mask, map);
            added += AddItem(fresh, mask, map);
          }
        }
      } else if (CPLVFileItem* item = CreateItem(entry, index)) {
        added += AddItem(item, mask, map);
      }
      entry->Release();
    }
  }
  for (auto& [id, item] : unconfirmed) {
    removed = true;
    RemoveItem(item, mask, map);
  }
  FinishChanges(map, job, moved, removed, added);
  return moved || removed ? 1 : 0;
}

void CPLVCore::ApplyUpdate(CUpdateJob* job) {
  // The base copies a changed item's common values; the position and the
  // record are the playlist item's own.
  for (auto& entry : job->m_changes) {
    CFVItemChange& change = entry.second;
    if (change.m_pNew == nullptr || change.m_pExisting == nullptr || entry.first != change.m_pExisting) continue;
    static_cast<CPLVFileItem*>(change.m_pExisting)->CopyFrom(*static_cast<CPLVFileItem*>(change.m_pNew));
  }
  CFVCore::ApplyUpdate(job);
}

CFTFVCore::Comparator CPLVCore::GetPlaylistComparator(int column) {
  switch (column) {
    case eColUsageCount: return &ByPlayCount;
    case eColRating: return &ByRating;
    case eColInsertionTime: return &ByAdded;
    case eColLastUse: return &ByLastPlayed;
    case CPLVFileItem::kNumberColumn: return &ByPosition;
    default: return GetColumnComparator(column);
  }
}

CFTFVCore::Comparator CPLVCore::GetComparator() {
  // Until a column is chosen the items stand in the playlist's order.
  return GetPlaylistComparator(m_pCurrentOrder != nullptr ? m_pCurrentOrder->m_nColumn : CPLVFileItem::kNumberColumn);
}

// ---- the playlist's notifications (GUI thread) ---------------------------------------------------

void CPLVCore::OnEntryInserted(const CPlaylistEntryUseHolder&, int) { RequestUpdate(); }
void CPLVCore::OnEntryRemoved(int, int, int) { RequestUpdate(); }
void CPLVCore::OnEntryChanged(const CPlaylistEntryUseHolder&, int, int) { RequestUpdate(); }
void CPLVCore::OnPlaylistReset(ISetupPlaylist*) { RequestUpdate(); }

void CPLVCore::OnCurrentEntryChanged(int index) {
  m_pCurrent = nullptr;
  CSetupPlaylist* playlist = m_pShown;
  const LONG id = playlist != nullptr && index >= 0 ? playlist->GetEntryId(index) : 0;
  m_nCurrentId = id;
  IFTFVContentView* view = GetContentView();
  if (view == nullptr) return;
  // The content view's rows are searched (they are the GUI thread's; the
  // playlist may tell this while it holds its own lock, so the core's lock
  // is not taken here).
  if (id != 0)
    for (CFTFVItem* row = view->NextItem(nullptr); row != nullptr; row = view->NextItem(row))
      if (static_cast<CPLVFileItem*>(row)->GetSequenceNumber() == id) {
        m_pCurrent = static_cast<CPLVFileItem*>(row);
        break;
      }
  view->MarkItem(m_pCurrent);
}

namespace {

// The order of the sorted items as the playlist's sort: an entry takes its
// item's place (those a filter hides too); entries without an item follow,
// in the list's order. The items' and the list's own column orders differ
// in their ties (the items put the higher number first), so the list is
// sorted by the items themselves.
class CRowOrder final : public CSetupPlaylist::IComparePlaylistEntries {
 public:
  explicit CRowOrder(const std::vector<CFTFVItem*>& items) {
    int rank = 0;
    for (CFTFVItem* item : items) m_ranks.emplace(AsEntry(item)->GetSequenceNumber(), rank++);
  }
  int Compare(CPlaylistEntry& a, CPlaylistEntry& b) const override {
    const int x = RankOf(a), y = RankOf(b);
    if (x != y) return x < y ? -1 : 1;
    return a.m_nListPosition < b.m_nListPosition ? -1 : (a.m_nListPosition > b.m_nListPosition ? 1 : 0);
  }

 private:
  int RankOf(const CPlaylistEntry& entry) const {
    const auto found = m_ranks.find(entry.GetSequenceNumber());
    return found != m_ranks.end() ? found->second : INT_MAX;
  }
  std::unordered_map<LONG, int> m_ranks;
};

}  // namespace

int CPLVCore::OnSortDone(bool ensureVisible, CAsyncJob* job) {
  const int result = CFVCore::OnSortDone(ensureVisible, job);
  // The player follows the order the user sees: the playlist takes the
  // column and direction and the rows' order (its "Nr." stays as it is).
  if (m_pShown != nullptr && m_pCurrentOrder != nullptr && !m_pShown->IsDynamic()) {
    const CRowOrder items(GetItems());
    m_pShown->SetSort(m_pCurrentOrder->m_nColumn, m_pCurrentOrder->m_bReverse, &items);
  }
  return result;
}

void CPLVCore::OnPlayStateChanged(int) {
  m_pCurrent = nullptr;
  m_nCurrentId = 0;
  if (IFTFVContentView* view = GetContentView()) view->MarkItem(nullptr);
}

bool CPLVCore::GetFocusPosition(int& position) {
  IFTFVContentView* view = GetContentView();
  if (view == nullptr) return false;
  CFTFVItem* item = view->GetCurrentItem();
  if (item == nullptr) item = view->NextItem(nullptr);
  if (item == nullptr) return false;
  position = static_cast<CPLVFileItem*>(item)->GetPosition();
  return true;
}
