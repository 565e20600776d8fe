#pragma once
// The filtered file-view core for media files of the library: the three
// standard filter columns (genre, artist, album), the sort orders of the
// file list's columns, the running totals of the visible files, and
// incremental updates when the library changes. A rate-limited update job
// collects the changed, new and removed records on the core's worker into a
// change map; the GUI thread applies the map to the list without rebuilding
// it. The concrete cores (library, playlists) supply the reading.
//
// Locks: the update job collects under the core's lock on the worker and
// is applied under it on the GUI thread; the throttle timer, the pending
// update and the list of cores are the GUI thread's and take no lock.

#include <cstdint>
#include <bitset>
#include <map>

#include "platform/win32/system/Time.h"
#include "views/core/FTFVCore.h"

class CFVFileItem;
class CFVolumeInfo;
namespace ovdba {
class IOVDBDataSet;
}

// The sort state of a file view; the similarity order (column 39) also
// names its reference title.
class CFVSortingState : public CFTFVSortingState {
 public:
  explicit CFVSortingState(int column = 3, bool reverse = false);
  bool IsEqual(const CFTFVSortingState* other) const override;
  CFTFVSortingState* Clone() const override;
  // With an item that has a title id that id becomes the reference; the
  // description names the title ("%s / %s" with its artist when known).
  void SetReference(CFVFileItem* item);

  std::uint64_t m_nReferenceTitleId = 0;
  OvOSAL::OvString m_strReferenceDescription;
};

// One entry of an update's change map: an added item has new data only, a
// removed item only its existing item (moved), a changed item both.
struct CFVItemChange {
  CFVFileItem* m_pNew = nullptr;
  CFVFileItem* m_pExisting = nullptr;
  bool m_bMoved = false;
};

using CFVChangeMap = std::map<CFTFVItem*, CFVItemChange>;

class CFVCore : public CFTFVCore {
 public:
  class CUpdateJob;

  CFVCore();
  ~CFVCore() override;

  // ---- update cycle (GUI thread) ----
  virtual void RequestUpdate();
  virtual void OnTimer(UINT_PTR id);
  // Submits; a job that cannot start now waits as the pending update.
  bool SubmitUpdateJob(CAsyncJob* job);

  void SortByColumn(int column) override;

  std::uint64_t GetShownSizeTotal() const { return m_nShownSizeTotal; }
  std::uint64_t GetShownLengthTotal() const { return m_nShownLengthTotal; }
  const SYSTEMTIME& GetLastUpdateTime() const { return m_lastUpdateTime; }
  TFTFVString* GetCurrentUser() const { return m_pCurrentUser; }
  UINT_PTR GetThrottleTimer() const { return m_nTimerId; }
  // The library fields the core reads (database field ids).
  static void GetQueryFields(std::bitset<83>& fields);
  // Fills the item from one library row (worker); false when the row is
  // not a media file the program knows (the item is then dropped).
  virtual bool FillItem(CFVFileItem* item, ovdba::IOVDBDataSet* row);
  // Fills an item of this core from an item of another core: the texts are
  // interned again in this core's pool.
  virtual void CopyItem(CFVFileItem* item, const CFVFileItem& source);

  // The comparison of a column of the file list, or null for a column with
  // none (the items keep their order).
  static Comparator GetColumnComparator(int column);

 protected:
  virtual void ApplyUpdate(CUpdateJob* job);
  // Worker, under the lock: reads the changes since the job's time into the
  // map (the derived cores read their source). Non-zero when an item moved.
  virtual int CollectChanges(CFVChangeMap& map, CUpdateJob* job);
  virtual void ResolveMovedItems(CFVChangeMap& map);
  virtual bool UpdateItem(CFVFileItem* fresh, CFVFileItem* existing, const CFTFVFilterMask& mask, CFVChangeMap& map);
  virtual int AddItem(CFVFileItem* item, const CFTFVFilterMask& mask, CFVChangeMap& map);
  virtual int RemoveItem(CFVFileItem* item, const CFTFVFilterMask& mask, CFVChangeMap& map);
  // The derived cores keep their id lookup here and call these.
  virtual void IndexItem(CFVFileItem* item);
  virtual void UnindexItem(CFVFileItem* item);
  virtual bool SameSortPosition(CFTFVItem* a, CFTFVItem* b);

  // The end of every CollectChanges: sorts, resolves moves, counts the new
  // items and sorts the new filter values.
  void FinishChanges(CFVChangeMap& map, CUpdateJob* job, bool anyMoved, bool anyRemoved, int added);

  // ---- overrides ----
  void OnJobDone(CAsyncJob* job) override;
  void ApplySortState(CFTFVSortingState* state) override;
  void PrepareSort(CFTFVSortingState* state, int extra) override;
  Comparator GetComparator() override;
  bool ReversesComparison() const override;
  void CountItem(CFTFVItem* item) override;
  void UncountItem(CFTFVItem* item) override;
  void ResetCounts() override;
  void OnFilterDone(CFilterChange* job) override;
  int OnSortDone(bool ensureVisible, CAsyncJob* job) override;

  SYSTEMTIME m_lastUpdateTime;
  std::uint64_t m_nSizeTotal = 0;
  std::uint64_t m_nLengthTotal = 0;
  std::uint64_t m_nShownSizeTotal = 0;
  std::uint64_t m_nShownLengthTotal = 0;
  CAsyncJob* m_pPendingUpdate = nullptr;
  DWORD m_dwLastUpdateStart = 1;
  DWORD m_dwLastUpdateDuration = 1;
  int m_nMinimumGap = 20;
  float m_fMaximumLoad = 0.2f;
  UINT_PTR m_nTimerId = 0;
  TFTFVString* m_pCurrentUser = nullptr;
  CFTFVFilterDefinition* m_pGenreFilter = nullptr;
  CFTFVFilterDefinition* m_pArtistFilter = nullptr;
  CFTFVFilterDefinition* m_pAlbumFilter = nullptr;
  std::map<int, CFVolumeInfo*> m_volumes;  // by library volume id; worker, under the lock

 private:
  void CopyTotals();
  void InsertChangedItems(CFVChangeMap& map);
};

class CFVCore::CUpdateJob : public CAsyncJob {
 public:
  CUpdateJob(CFVCore* core, const SYSTEMTIME& since);
  ~CUpdateJob() override;
  void Run() override;
  EKind GetKind() const override { return eUpdate; }
  // The newest change time becomes the later of the two.
  void NoteChangeTime(const SYSTEMTIME& time);

  SYSTEMTIME m_since;
  SYSTEMTIME m_newest;
  CFVChangeMap m_changes;
  int m_nResult = 0;
  int m_nNewItems = 0;
};
