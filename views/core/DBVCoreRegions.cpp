/*
 * Shows recorded files with their regions as child rows. Each database row becomes a file or a
 * region item, and a map from volume root and full path to file item gives each region its host.
 * Regions without a host are dropped after the first load and at the end of each update. Sorting
 * puts the files at the front of the item vector and the regions behind them, which reversing
 * depends on. Regions are left out of the counts, but a region that matches the filter makes its
 * file visible.
 */
#include "views/core/DBVCoreRegions.h"

#include <algorithm>
#include <climits>
#include <new>

#include "database/ColumnIds.h"
#include "database/Condition.h"
#include "database/DataSet.h"
#include "database/Read.h"
#include "platform/crt/Strings.h"
#include "skin/treelist/TreeListBaseListbox.h"
#include "skin/treelist/TreeListView.h"
#include "views/core/FTFVStringPool.h"
#include "views/lists/FVFileItem.h"

using namespace ovdba;

namespace {

// Null is allowed here and in AsHost, since the cast of a null pointer gives null; ApplyUpdate
// passes the empty sides of a change.
bool IsRegion(CFTFVItem* item) { return dynamic_cast<CDBVFileItemRegion*>(item) != nullptr; }

// Gives the file only while its regions bit is set; a file without regions is no host.
CDBVFileItemWithRegions* AsHost(CFTFVItem* item) {
  auto* file = dynamic_cast<CDBVFileItemWithRegions*>(item);
  return file != nullptr && file->HasRegions() ? file : nullptr;
}

// The pool's order number of a text; a missing text sorts last.
int Rank(const TFTFVString* text) { return text != nullptr && text->m_nRank > 0 ? text->m_nRank : INT_MAX; }

bool IsMissingOrEmpty(const TFTFVString* text) { return text == nullptr || text->IsEmpty(); }

// The view's own order of files: genre, artist, album (the directory for a
// file without album), files with track numbers first and by number, then
// the file name.
bool DefaultOrder(CFTFVItem* a, CFTFVItem* b) {
  auto* x = static_cast<CFVFileItem*>(a);
  auto* y = static_cast<CFVFileItem*>(b);
  for (auto text : {&CFVFileItem::GetGenre, &CFVFileItem::GetArtist, &CFVFileItem::GetAlbum}) {
    // Compares the pool's order numbers, not the texts, so RankStrings must have run since the
    // last text was added; SortItems calls it first.
    const int rx = Rank((x->*text)()), ry = Rank((y->*text)());
    if (rx != ry) return rx < ry;
  }
  // Reached only with equal album ranks, so files without an album are told apart by directory
  // instead of mixing across folders.
  if (IsMissingOrEmpty(x->GetAlbum()) || IsMissingOrEmpty(y->GetAlbum())) {
    const int rx = Rank(x->GetDirectory()), ry = Rank(y->GetDirectory());
    if (rx != ry) return rx < ry;
  }
  BYTE tx = 0, ty = 0;
  // A file with a track number comes before one without. Two numbers compare as numbers, so track
  // 2 stands before track 10.
  const bool hx = x->GetTrackNumber(tx), hy = y->GetTrackNumber(ty);
  if (hx != hy) return hx;
  if (hx && tx != ty) return tx < ty;
  return Rank(x->GetFileNameText()) < Rank(y->GetFileNameText());
}

// Regions among themselves: the volume's root (without case), then the
// host file's path and the region's name by pool order.
bool RegionOrder(CFTFVItem* a, CFTFVItem* b) {
  auto* x = static_cast<CFVFileItem*>(a);
  auto* y = static_cast<CFVFileItem*>(b);
  // An item without a volume counts as having an empty root and so sorts before the others.
  const OvOSAL::OvString rootX = x->GetVolume() != nullptr ? x->GetVolume()->GetRootText() : OvOSAL::OvString();
  const OvOSAL::OvString rootY = y->GetVolume() != nullptr ? y->GetVolume()->GetRootText() : OvOSAL::OvString();
  const int roots = rootX.CompareNoCase(rootY);
  if (roots != 0) return roots < 0;
  // A region's directory is its host's path, so this step keeps the regions of one file next to
  // each other. InsertItems needs that to list each host once.
  const int dx = Rank(x->GetDirectory()), dy = Rank(y->GetDirectory());
  if (dx != dy) return dx < dy;
  return Rank(x->GetFileNameText()) < Rank(y->GetFileNameText());
}

}  // namespace

CDBVCoreRegions::CDBVCoreRegions(CDBAccess* connection, COVDBChangeListenerAccu* relay)
    : CDBVCore(connection, relay) {}

CDBVCoreRegions::~CDBVCoreRegions() {
  // The worker uses the host map: it stops before the map goes.
  StopWorker();
  m_hosts.clear();
}

// Builds (recording or other recording) and location and media type. The output stays null until
// every part exists; on success the caller owns the reference that Detach gives up.
bool CDBVCoreRegions::BuildRegionsCondition(IOVDBCondition** out) {
  if (out == nullptr) return false;
  *out = nullptr;
  IOVDBCondition* raw = nullptr;
  if (FAILED(IOVDBCondition::ConstructNumberColumn(&raw, ovdbciSourceType, kSourceRecording, ovdbcmpEqual)) ||
      raw == nullptr)
    return false;
  TOVDBPtr<IOVDBCondition> recording;
  // Attach takes over the reference from the factory call. The raw pointer is then cleared so that
  // the next null test speaks of the second call alone.
  recording.Attach(raw);
  raw = nullptr;
  if (FAILED(IOVDBCondition::ConstructNumberColumn(&raw, ovdbciSourceType, kSourceOtherRecording, ovdbcmpEqual)) ||
      raw == nullptr)
    return false;
  TOVDBPtr<IOVDBCondition> other;
  other.Attach(raw);
  TOVDBPtr<IOVDBCondition> sources(new (std::nothrow) CCombinedCondition(recording, other, ovdbopOr));
  // Files (directory type 0) and region directories (type 2).
  TOVDBPtr<IOVDBCondition> location(new (std::nothrow) CLocationCnd(kDirectoryTypeRegion, 3));
  TOVDBPtr<IOVDBCondition> mediatype(new (std::nothrow) CMediatypeCondition(1));
  // The allocations above do not throw but leave an empty pointer, so one test here covers all
  // three.
  if (!sources || !location || !mediatype) return false;
  TOVDBPtr<IOVDBCondition> first(new (std::nothrow) CCombinedCondition(sources, location, ovdbopAnd));
  if (!first) return false;
  TOVDBPtr<IOVDBCondition> all(new (std::nothrow) CCombinedCondition(first, mediatype, ovdbopAnd));
  if (!all) return false;
  *out = all.Detach();
  return true;
}

CDBVFileItem* CDBVCoreRegions::CreateItem(IOVDBDataSet* row) {
  int fileId = 0;
  int volumeId = 0;
  DWORD directoryType = 0;
  // Without file id, volume id or directory type the row cannot become an item, and null is
  // returned.
  if (row == nullptr || row->GetFileID(fileId) < 0 || row->GetVolumeID(volumeId) < 0 ||
      row->GetDirectoryType(directoryType) < 0)
    return nullptr;
  CDBVVolumeInfo* volume = GetVolumeInfo(volumeId);
  if (volume == nullptr) return nullptr;
  DWORD flags = 0;
  if (row->GetFileFlags(flags) < 0) return nullptr;
  CDBVFileItem* item = nullptr;
  if ((directoryType & kDirectoryTypeRegion) != 0) {
    auto* region = new CDBVFileItemRegion(fileId, volume);
    // A row in a region directory that has the regions flag itself is not taken as a region row.
    // ResolveHost refuses such an item, so it does not stay in the view.
    region->SetRegionRow((flags & kFileFlagHasRegions) == 0);
    item = region;
  } else
    item = new CDBVFileItemWithRegions(fileId, volume, (flags & kFileFlagHasRegions) != 0);
  if (!FillItem(item, row)) {
    item->Release();
    return nullptr;
  }
  int source = 0;
  // The source is optional: a row without it still gives an item.
  if (row->GetSource(source, nullptr) >= 0) item->SetSourceCode(source);
  return item;
}

// Builds the same key from both sides. A file "a.mp3" in "\Music\" gives "\Music\a.mp3"; its
// region has the directory "\Music\a.mp3\" and loses the trailing separator. The volume root is a
// separate part of the key, so equal paths on two volumes stay apart. False means that no usable
// path could be formed.
bool CDBVCoreRegions::HostKeyOf(const CFVFileItem* item, HostKey& key) {
  if (item == nullptr || item->GetDirectory() == nullptr) return false;
  OvOSAL::OvString path(item->GetDirectory()->GetText());
  if (IsRegion(const_cast<CFVFileItem*>(item))) {
    // A region's directory is its host's full path.
    while (!path.IsEmpty() && (path.Right(1) == L"\\" || path.Right(1) == L"/")) path = path.Left(path.GetLength() - 1);
  } else {
    if (item->GetFileNameText() == nullptr) return false;
    if (!path.IsEmpty() && path.Right(1) != L"\\" && path.Right(1) != L"/") path += L"\\";
    path += item->GetFileNameText()->GetText();
  }
  const CFVolumeInfo* volume = item->GetVolume();
  key = HostKey(volume != nullptr ? static_cast<const wchar_t*>(volume->GetRootText()) : L"",
                static_cast<const wchar_t*>(path));
  return !path.IsEmpty();
}

// True for everything that is not a region, so callers can run it over all items and drop just
// those that fail.
bool CDBVCoreRegions::ResolveHost(CFTFVItem* item) {
  auto* region = dynamic_cast<CDBVFileItemRegion*>(item);
  if (region == nullptr) return true;
  if (!region->IsRegionRow()) return false;
  HostKey key;
  auto found = HostKeyOf(region, key) ? m_hosts.find(key) : m_hosts.end();
  if (found == m_hosts.end()) {
    // Clears a host found earlier that has since left the map; CollectChanges later erases regions
    // by this null host.
    region->SetHost(nullptr);
    return false;
  }
  region->SetHost(found->second);
  return true;
}

void CDBVCoreRegions::IndexItem(CFVFileItem* item) {
  CDBVCore::IndexItem(item);
  HostKey key;
  if (CDBVFileItemWithRegions* host = AsHost(item); host != nullptr && HostKeyOf(host, key))
    m_hosts.emplace(key, host);  // an existing entry for the path is kept
}

// Does not go through AsHost, because the regions bit may already be cleared while the entry still
// exists. An entry for the same path that belongs to another item stays.
void CDBVCoreRegions::UnindexItem(CFVFileItem* item) {
  CDBVCore::UnindexItem(item);
  HostKey key;
  auto* file = dynamic_cast<CDBVFileItemWithRegions*>(item);
  if (file == nullptr || !HostKeyOf(file, key)) return;
  auto found = m_hosts.find(key);
  if (found != m_hosts.end() && found->second == file) m_hosts.erase(found);
}

// Keeps the order of the remaining items. An item leaves the indexes before its reference is
// released, so they do not hold a dead pointer.
void CDBVCoreRegions::DropUnresolvedRegions() {
  std::vector<CFTFVItem*> kept;
  kept.reserve(m_items.size());
  for (CFTFVItem* item : m_items) {
    if (ResolveHost(item)) {
      kept.push_back(item);
      continue;
    }
    UnindexItem(static_cast<CFVFileItem*>(item));
    item->Release();
  }
  m_items.swap(kept);
}

void CDBVCoreRegions::LoadItems(CFTFVSortingState* state) {
  // Asked before the base class loads, since the load may change the answer. Hosts are resolved
  // after it because a region's row may come before its file's.
  const bool first = !IsFilled();
  CDBVCore::LoadItems(state);
  // Regions whose host is not in the view never reach the list.
  if (first) DropUnresolvedRegions();
}

int CDBVCoreRegions::RemoveItem(CFVFileItem* item, const CFTFVFilterMask& mask, CFVChangeMap& map) {
  const int removed = CDBVCore::RemoveItem(item, mask, map);
  auto* host = dynamic_cast<CDBVFileItemWithRegions*>(item);
  if (host == nullptr) return removed;
  // Its regions go in the same update.
  int more = 0;
  for (CFTFVItem* entry : m_items) {
    auto* region = dynamic_cast<CDBVFileItemRegion*>(entry);
    // Regions with an entry in the change map are already dealt with in this update and must not
    // be removed twice.
    if (region == nullptr || region->GetHost() != host || map.count(region) != 0) continue;
    // Calls the base version directly, as a region has no regions of its own to look for.
    CDBVCore::RemoveItem(region, mask, map);
    region->SetHost(nullptr);
    ++more;
  }
  return removed + more;
}

// Order matters: first the regions bits are brought up to date, then the host map is rebuilt from
// them, then regions of new hosts are loaded, and last the regions without a host are removed.
// Resolving against the old map would attach regions to files that have left or lost their bit.
int CDBVCoreRegions::CollectChanges(CFVChangeMap& map, CUpdateJob* job) {
  const int result = CDBVCore::CollectChanges(map, job);
  // A file that got its regions (or lost them) in this update: the item
  // the list keeps takes the bit now, so its regions find it.
  for (auto& [key, change] : map) {
    auto* fresh = dynamic_cast<CDBVFileItemWithRegions*>(change.m_pNew);
    auto* existing = dynamic_cast<CDBVFileItemWithRegions*>(change.m_pExisting);
    if (fresh != nullptr && existing != nullptr && fresh != existing) existing->SetHasRegions(fresh->HasRegions());
  }
  // Rebuilt from nothing, because a changed bit alone neither adds nor removes an entry.
  m_hosts.clear();
  for (CFTFVItem* item : m_items) {
    HostKey hostKey;
    if (CDBVFileItemWithRegions* host = AsHost(item); host != nullptr && HostKeyOf(host, hostKey))
      m_hosts.emplace(hostKey, host);
  }
  // A file that came in with its regions, or got them, brings them along:
  // their rows may be older than this update.
  std::vector<CDBVFileItemWithRegions*> newHosts;
  for (auto& [key, change] : map) {
    // The existing item comes first because it is the one the list keeps; the new one serves for a
    // file just added.
    CDBVFileItemWithRegions* host = AsHost(change.m_pExisting != nullptr ? change.m_pExisting : change.m_pNew);
    if (host == nullptr || key != host) continue;
    if (!GetRegionsOf(host).empty()) continue;
    // Hosts are collected first and loaded afterwards, because loading adds entries to the map
    // this loop walks.
    newHosts.push_back(host);
  }
  int loaded = 0;
  for (CDBVFileItemWithRegions* host : newHosts) loaded += LoadRegionsOf(host, BuildFilterMask(-1), map);
  if (loaded > 0) {
    // Loaded regions have to be sorted in, so that files again stand before regions.
    SortItems();
    job->m_nNewItems += loaded;
  }
  // Regions whose host is not (or no longer) in the view leave it.
  const CFTFVFilterMask mask = BuildFilterMask(-1);
  for (CFTFVItem* item : m_items) {
    if (ResolveHost(item)) continue;
    auto found = map.find(item);
    // A region added in this same update has an entry with itself as the new item and no existing
    // one; it goes through RemoveItem like an unchanged region.
    const bool justAdded = found != map.end() && found->second.m_pNew == item && found->second.m_pExisting == nullptr;
    if (found != map.end() && !justAdded) {
      // Already changing: the change becomes its removal.
      if (found->second.m_pNew != nullptr && found->second.m_pNew != item) found->second.m_pNew->Release();
      // The pending change is rewritten as a removal: no new item, and this one as the existing
      // item. A replacement that came with it was released just above, because nothing will take
      // it over.
      found->second = CFVItemChange{nullptr, static_cast<CFVFileItem*>(item), true};
      UnindexItem(static_cast<CFVFileItem*>(item));
    } else {
      CFVCore::RemoveItem(static_cast<CFVFileItem*>(item), mask, map);
    }
  }
  // Done after the loop, which walks the same vector. ResolveHost has left the host null in the
  // regions that lost theirs.
  m_items.erase(std::remove_if(m_items.begin(), m_items.end(),
                               [](CFTFVItem* item) {
                                 auto* region = dynamic_cast<CDBVFileItemRegion*>(item);
                                 return region != nullptr && region->GetHost() == nullptr;
                               }),
                m_items.end());
  return result;
}

// Reads the regions of one file straight from the database and enters them in the change map.
// Returns how many were added; a missing connection, an incomplete host or a failed query gives 0.
int CDBVCoreRegions::LoadRegionsOf(CDBVFileItemWithRegions* host, const CFTFVFilterMask& mask, CFVChangeMap& map) {
  CDBAccess* access = GetConnection();
  if (access == nullptr || host == nullptr || host->GetDirectory() == nullptr || host->GetFileNameText() == nullptr)
    return 0;
  // The regions' directory is the file's full path.
  OvOSAL::OvString folder(host->GetDirectory()->GetText());
  // A separator is added only where none is present: "\Music" and "a.mp3" become "\Music\a.mp3\".
  if (!folder.IsEmpty() && folder.Right(1) != L"\\" && folder.Right(1) != L"/") folder += L"\\";
  folder += host->GetFileNameText()->GetText();
  folder += L"\\";
  std::vector<CDBVFileItem*> made;
  try {
    IOVDBCondition* raw = nullptr;
    if (FAILED(IOVDBCondition::ConstructDirectoryOnVolume(&raw, folder, host->GetVolumeId())) || raw == nullptr)
      return 0;
    TOVDBPtr<IOVDBCondition> condition;
    condition.Attach(raw);
    TOVDBPtr<CRead> read(new (std::nothrow) CRead(access, condition));
    if (!read) return 0;
    std::bitset<83> fields;
    CFVCore::GetQueryFields(fields);
    TOVDBColumnsOfInterest columns;
    // The two sets may differ in size, so the copy stops at the shorter one.
    for (size_t i = 0; i < fields.size() && i < columns.size(); ++i)
      if (fields.test(i)) columns.set(i);
    // These columns are needed whatever the view asks for: CreateItem gives up on a row without
    // file id, volume id or flags.
    for (int column : {ovdbciFileID, ovdbciRefVolumeID, ovdbciFileFlags, ovdbciLastDBWriteTime})
      columns.set(static_cast<size_t>(column));
    if (read->AddColumnOfInterest(columns, FALSE) < 0 || read->Execute(0) < 0) return 0;
    for (;;) {
      TOVDBPtr<IOVDBDataSet> row;
      // Any result but 0 ends the reading, an error as well as the last row; the items made so far
      // are kept.
      if (read->Fetch(&row) != 0) break;
      if (CDBVFileItem* item = CreateItem(row)) made.push_back(item);
    }
  } catch (...) {
    // Nothing has reached the change map yet, so releasing the items leaves the update as it was.
    for (CDBVFileItem* item : made) item->Release();
    return 0;
  }
  int added = 0;
  for (CDBVFileItem* item : made) {
    int id = 0;
    // Leaves out items that are not regions, regions whose host is not in the map, and ids already
    // in the view, which would otherwise appear twice. Those accepted pass to AddItem with their
    // reference.
    if (!IsRegion(item) || !ResolveHost(item) || !item->GetId(id) || FindItem(id) != nullptr) {
      item->Release();
      continue;
    }
    CFVCore::AddItem(item, mask, map);
    ++added;
  }
  return added;
}

// Regions do not follow the chosen column, so a changed region is never reported as having moved.
bool CDBVCoreRegions::SameSortPosition(CFTFVItem* a, CFTFVItem* b) {
  if (IsRegion(a) || IsRegion(b)) return true;
  return CDBVCore::SameSortPosition(a, b);
}

// The totals speak of files alone. UncountItem has to make the same exception, or the counts would
// drift.
void CDBVCoreRegions::CountItem(CFTFVItem* item) {
  if (!IsRegion(item)) CDBVCore::CountItem(item);
}

void CDBVCoreRegions::UncountItem(CFTFVItem* item) {
  if (!IsRegion(item)) CDBVCore::UncountItem(item);
}

int CDBVCoreRegions::Refilter(int firstChanged, CFTFVCoreFilter* filter) {
  const int result = CDBVCore::Refilter(firstChanged, filter);
  // A region that matches shows its file, which then counts.
  for (CFTFVItem* item : m_items) {
    auto* region = dynamic_cast<CDBVFileItemRegion*>(item);
    if (region == nullptr || !region->IsVisible() || region->GetHost() == nullptr) continue;
    CDBVFileItemWithRegions* host = region->GetHost();
    // A visible host was counted by the base class or by an earlier region here. With three
    // matching regions of one hidden file, the first shows and counts it and the other two stop at
    // this test.
    if (host->IsVisible()) continue;
    host->SetVisible(true);
    CDBVCore::CountItem(host);
  }
  return result;
}

// A column without a comparator of its own falls back to the view's order.
CFTFVCore::Comparator CDBVCoreRegions::GetComparator() {
  Comparator compare = CDBVCore::GetComparator();
  return compare != nullptr ? compare : &DefaultOrder;
}

void CDBVCoreRegions::SortItems() {
  // The comparators read these order numbers, so they are renewed before any sorting.
  m_stringPool.RankStrings();
  // Files first, in the column's order (turned round when reversed);
  // then the regions in their own order, never turned round.
  auto regions = std::stable_partition(m_items.begin(), m_items.end(), [](CFTFVItem* item) { return !IsRegion(item); });
  Comparator compare = GetComparator();
  // Reversing swaps the arguments instead of negating the result. Negated, two equal items would
  // each count as less than the other, which the sort does not allow; swapped, they keep their
  // earlier order.
  const bool reverse = ReversesComparison();
  if (compare != nullptr)
    std::stable_sort(m_items.begin(), regions,
                     [compare, reverse](CFTFVItem* a, CFTFVItem* b) { return reverse ? compare(b, a) : compare(a, b); });
  std::stable_sort(regions, m_items.end(), &RegionOrder);
  m_nUnsortedCount = 0;
}

void CDBVCoreRegions::ReverseItems() {
  // Relies on SortItems having put the files in front: the first region marks the end of the part
  // to reverse. Without regions the whole vector is turned round.
  auto regions = std::find_if(m_items.begin(), m_items.end(), [](CFTFVItem* item) { return IsRegion(item); });
  std::reverse(m_items.begin(), regions);
}

int CDBVCoreRegions::InsertItems(size_t first, size_t last, CAsyncJob*) {
  if (m_pContentView == nullptr) return m_nVisibleCount;
  // Callers may pass an end beyond the vector; it is cut to the size.
  last = std::min(last, m_items.size());
  for (size_t i = first; i < last; ++i) {
    CFTFVItem* item = m_items[i];
    // Regions wait for the second pass, because a child row needs its file's row to exist first.
    if (IsRegion(item)) continue;
    m_pContentView->InsertItem(item, nullptr, nullptr);
    m_pContentView->ShowItem(item, item->IsVisible());
  }
  // Each region below its file, in the regions' order.
  std::vector<CDBVFileItemWithRegions*> hosts;
  for (size_t i = first; i < last; ++i) {
    auto* region = dynamic_cast<CDBVFileItemRegion*>(m_items[i]);
    if (region == nullptr || region->GetHost() == nullptr) continue;
    m_pContentView->InsertItem(region, region->GetHost(), nullptr);
    m_pContentView->ShowItem(region, region->IsVisible());
    // Comparing with the last entry is enough to list each host once, since the regions of one
    // file are adjacent.
    if (hosts.empty() || hosts.back() != region->GetHost()) hosts.push_back(region->GetHost());
  }
  // The file lists have no expand buttons: the files show their regions
  // opened.
  COV_OVTLCBaseListbox* list = m_pContentView->GetListbox();
  // Runs after all regions are in, so each host has its children when it is opened. A host without
  // a list element was not inserted and is skipped.
  if (list != nullptr && list->GetView() != nullptr)
    for (CDBVFileItemWithRegions* host : hosts)
      if (host->m_hElement != nullptr) list->GetView()->ExpandItem(host, true, false);
  return m_nVisibleCount;
}

void CDBVCoreRegions::ApplyUpdate(CUpdateJob* job) {
  bool regions = false;
  // Worked out before the base class applies the job, while the changes are still as collected. A
  // new file with regions counts too.
  for (const auto& [key, change] : job->m_changes)
    regions = regions || IsRegion(change.m_pNew) || IsRegion(change.m_pExisting) || AsHost(change.m_pNew) != nullptr;
  CDBVCore::ApplyUpdate(job);
  if (!regions || m_pContentView == nullptr) return;
  // New regions went in at the top level: the list is handed over again,
  // each region below its file.
  m_pContentView->BeginUpdate(3, this);
  // Clears the list and inserts all items again, not just the changed ones, as the rows have to be
  // nested anew.
  m_pContentView->RemoveAllItems(1);
  InsertItems(0, m_items.size(), job);
  m_pContentView->EndUpdate(3, this);
}

// Walks all items on each call and returns the regions in vector order. A null host would match
// the regions that have none.
std::vector<CDBVFileItemRegion*> CDBVCoreRegions::GetRegionsOf(const CDBVFileItemWithRegions* host) const {
  std::vector<CDBVFileItemRegion*> out;
  for (CFTFVItem* item : m_items)
    if (auto* region = dynamic_cast<CDBVFileItemRegion*>(item); region != nullptr && region->GetHost() == host)
      out.push_back(region);
  return out;
}
