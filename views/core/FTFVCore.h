#pragma once
// The engine behind every filtered file view: it owns the items of one
// view, the filter columns with their values, the full-text search string,
// the item filter and the sort order, and keeps the attached list (the
// content view) and the filter list boxes in step with them.
//
// Every expensive step runs as a job on "DBVCoreThread", the one worker that
// all cores of the process share: a job is prepared on the GUI thread, run
// on the worker under the core's lock, and completed on the GUI thread
// through the GUI-thread call manager. At most one job of each kind waits;
// a newer request replaces the waiting one and cancels a running filter job
// that it makes pointless.
//
// Lock order: the core's lock, then the listener lists of the list boxes
// and of the core. The worker never waits for the GUI thread.

#include <atomic>
#include <vector>

#include "foundation/EventTriggeredThread.h"
#include "foundation/ListenerAccu.h"
#include "foundation/OvCriticalSection.h"
#include "foundation/OvString.h"
#include "skin/treelist/TreeListBaseListbox.h"
#include "views/core/FTFVStringPool.h"
#include "views/lists/FTFVItem.h"

class CFTFVCore;
class CFTFVCoreBrowseInfo;
class CFTFVFilterDefinition;
class CFTFVFilterListbox;
class CFileInfoArray;
class COvAPCInvokation;
namespace AsyncWorking {
class IProgressElement;
}

// The sort state of a view: a column id of the list and the direction.
class CFTFVSortingState {
 public:
  CFTFVSortingState(int column = 6, bool reverse = false) : m_nColumn(column), m_bReverse(reverse) {}
  virtual ~CFTFVSortingState() = default;
  // Same column and direction; two null states are equal, null and non-null not.
  virtual bool IsEqual(const CFTFVSortingState* other) const;
  virtual CFTFVSortingState* Clone() const { return new CFTFVSortingState(m_nColumn, m_bReverse); }
  virtual ULONG AddRef();
  virtual ULONG Release();

  static bool AreEqual(const CFTFVSortingState* a, const CFTFVSortingState* b);

  int m_nColumn;
  bool m_bReverse;

 private:
  LONG m_nRefCount = 1;
};

// The item filter of a view; the base lets every item pass.
class CFTFVCoreFilter {
 public:
  virtual ~CFTFVCoreFilter() = default;
  virtual bool Matches(CFTFVItem*) { return true; }
  virtual bool IsEqual(const CFTFVCoreFilter* other) const { return other == this; }
  virtual ULONG AddRef();
  virtual ULONG Release();

 private:
  LONG m_nRefCount = 1;
};

class IFTFVCoreListener {
 public:
  virtual ~IFTFVCoreListener() = default;
  // The filter selection, the item filter or the filter columns changed (always 0).
  virtual void OnFilterStateChanged(int) {}
  // A result was shown: 0 items inserted after an attach, 1 database update,
  // 3 sort, 4 filter.
  virtual void OnCoreEvent(int, CFTFVCore*) {}
};

// The list a core fills (implemented by the file-view list box).
class IFTFVContentView {
 public:
  virtual ~IFTFVContentView() = default;
  // Kinds: 0 attach, 1 update, 2 reference marks, 3 sort, 4 filter, 5 detach.
  virtual void BeginUpdate(int kind, CFTFVCore* core) = 0;
  virtual void EndUpdate(int kind, CFTFVCore* core) = 0;
  // `before` null: at the end.
  virtual void InsertItem(CFTFVItem* item, CFTFVItem* parent, CFTFVItem* before) = 0;
  virtual void RemoveItem(CFTFVItem* item, bool keepSelection) = 0;
  virtual void ReplaceItem(CFTFVItem* existing, CFTFVItem* fresh) = 0;
  // With add clear the item becomes the only selected row; selecting makes it current.
  virtual void SelectItem(CFTFVItem* item, bool select, bool add) = 0;
  // 0 removes all rows; 1 empties the list before a re-insert.
  virtual void RemoveAllItems(int flag) = 0;
  virtual void ShowItem(CFTFVItem* item, bool visible) = 0;
  virtual bool IsItemShown(CFTFVItem* item) = 0;
  virtual void EnsureVisible(CFTFVItem* item) = 0;
  virtual CFTFVItem* NextItem(CFTFVItem* item) = 0;
  virtual void MarkItem(CFTFVItem* item) = 0;
  virtual void SetCore(CFTFVCore* core) = 0;
  virtual void ClearCore(CFTFVCore* core) = 0;
  // The list's current row (its focus item, else its first selected row),
  // kept across a re-sort; null when none.
  virtual CFTFVItem* GetCurrentItem() { return nullptr; }
  // The list box behind the view for header sort marks and clicks, or null.
  virtual COV_OVTLCBaseListbox* GetListbox() { return nullptr; }
};

class CFTFVCore : public IEventTriggeredJob,
                  public COV_OVTLCBaseListboxListener,
                  public CListenerAccu<IFTFVCoreListener> {
 public:
  class CAsyncJob;
  class CContentViewAttachJob;
  class CFilterAttachJob;
  class CFilterChange;
  class CFulltextJob;
  class CSortJob;

  // Items are compared for sorting; true when a sorts before b.
  using Comparator = bool (*)(CFTFVItem* a, CFTFVItem* b);

  CFTFVCore();
  ~CFTFVCore() override;
  CFTFVCore(const CFTFVCore&) = delete;
  CFTFVCore& operator=(const CFTFVCore&) = delete;

  // ---- the worker's hold and entry ----
  ULONG AddRef() override;
  ULONG Release() override;
  BOOL OnEvent(HANDLE handle) override;

  // ---- requests (GUI thread) ----
  virtual void AttachContentView(IFTFVContentView* view);
  virtual void DetachContentView();
  virtual bool StoreBrowseInfo(CFTFVCoreBrowseInfo* info);
  virtual void RestoreBrowseInfo(CFTFVCoreBrowseInfo* info);
  // True when the job was started at once.
  // Keeps references of its own; the caller releases its job.
  virtual bool SubmitJob(CAsyncJob* job);
  void SetFullText(const wchar_t* text);
  void SetItemFilter(CFTFVCoreFilter* filter);
  // The definitions to show, in order (at most three are shown).
  void AttachFilters(const std::vector<CFTFVFilterDefinition*>& definitions);
  using COV_OVTLCBaseListboxListener::OnSelectionChanged;
  // The list boxes for the shown columns; taken by the definitions at the
  // next filter attach.
  void SetFilterListbox(int column, CFTFVFilterListbox* list);
  void ResetFilters();
  bool SetSortColumn(int column, bool reverse);
  bool Resort();
  void RevealItem(CFTFVItem* item);
  void CollectVisibleFiles(CFileInfoArray& files, AsyncWorking::IProgressElement* progress);
  CFTFVFilterDefinition* GetFilterDefinition(int index);
  void FlushFilterJobs();
  bool GetFilterValues(int index, CStringArray& out);
  void GetRequestedSortState(CFTFVSortingState** out);

  // ---- queries (GUI thread) ----
  int GetShownVisibleCount() const { return m_nShownVisibleCount; }
  int GetItemCount() const { return static_cast<int>(m_items.size()); }
  const std::vector<CFTFVItem*>& GetItems() const { return m_items; }
  const OvOSAL::OvString& GetFullText() const { return m_strFullText; }
  int GetShownFilterCount() const { return m_nShownCount; }
  const std::vector<CFTFVFilterDefinition*>& GetActiveFilters() const { return m_activeFilters; }
  IFTFVContentView* GetContentView() const { return m_pContentView; }
  bool IsIdle() const { return m_pRunningJob == nullptr; }
  CFTFVStringPool& GetStringPool() { return m_stringPool; }
  TFTFVString* GetEmptyString() const { return m_pEmptyString; }
  CFTFVCoreFilter* GetRequestedItemFilter() const { return m_pRequestedFilter; }
  // The thread all cores share (null before the first core).
  static CEventTriggeredThread* GetWorkerThread();

  // ---- list-box events ----
  bool OnSelectionChanged(COV_Sender& sender, int kind) override;
  bool OnHeaderClick(COV_Sender& sender, NMHDR* header, bool) override;

  virtual void SortByColumn(int column);

 protected:
  // ---- the engine's steps (slot order of the design) ----
  virtual void LoadOnce(CContentViewAttachJob* job);
  // Fills m_items (worker, under the lock); nothing here.
  virtual void LoadItems(CFTFVSortingState* state);
  virtual void ApplySortState(CFTFVSortingState* state);
  virtual void PrepareSort(CFTFVSortingState*, int) {}
  virtual void AttachFilters(CFilterAttachJob* job);
  virtual void OnFilterSelectionChanged(int column);
  virtual int Refilter(int firstChanged, CFTFVCoreFilter* filter);
  virtual bool MatchesItemFilter(CFTFVItem* item);
  virtual void OnJobDone(CAsyncJob* job);
  virtual void OnContentViewAttached(CContentViewAttachJob* job);
  virtual void OnFiltersAttached(CFilterAttachJob* job);
  virtual void OnFilterDone(CFilterChange* job);
  virtual int OnSortDone(bool ensureVisible, CAsyncJob* job);
  virtual int InsertItems(size_t first, size_t last, CAsyncJob* job);
  virtual void SortItems();
  virtual Comparator GetComparator() { return nullptr; }
  // Whether the reverse order swaps the comparison (a column may have one
  // order for both directions).
  virtual bool ReversesComparison() const { return m_pCurrentOrder != nullptr && m_pCurrentOrder->m_bReverse; }
  virtual void ReverseItems();
  virtual void CountItem(CFTFVItem* item);
  virtual void UncountItem(CFTFVItem* item);
  virtual void ResetCounts();

  // Cancels the running job, leaves the worker and waits (about 30 s at
  // most) until the worker no longer holds the core. The destructor does
  // it; a derived core whose runs use its own members calls it first in
  // its own destructor. Repeating it does nothing.
  void StopWorker();

  // Testing hook: called on the worker after a run has queued its
  // completion, before the idle event is signalled.
  virtual void AfterRunForTesting() {}

  // Adds a column the core offers (the derived cores call it); counted.
  void AddFilterDefinition(CFTFVFilterDefinition* definition);
  void NotifyFilterStateChanged();
  void NotifyCoreEvent(int kind);
  bool IsSuppressed() const { return m_nSuppress != 0; }
  void SetHeaderSortMark();
  CFTFVFilterMask BuildFilterMask(int firstChanged) const;

  int m_nLoadState = 0;
  int m_nSuppress = 0;
  CFTFVStringPool m_stringPool;
  std::vector<CFTFVItem*> m_items;
  CFTFVSortingState* m_pCurrentOrder = nullptr;
  CFTFVSortingState* m_pRequestedSort = nullptr;
  CFTFVCoreBrowseInfo* m_pPendingBrowse = nullptr;
  CFilterAttachJob* m_pLastFilterAttach = nullptr;
  CAsyncJob* m_pRunningJob = nullptr;
  CFTFVCoreFilter* m_pFilterInEffect = nullptr;
  CFTFVCoreFilter* m_pRequestedFilter = nullptr;
  CAsyncJob* m_pPendingAttach = nullptr;
  CAsyncJob* m_pPendingFilterAttach = nullptr;
  CAsyncJob* m_pPendingFilterChange = nullptr;
  CAsyncJob* m_pPendingSort = nullptr;
  OvOSAL::OvCriticalSection m_lock;  // the worker's run against the completion and the readers
  std::vector<CFTFVFilterDefinition*> m_activeFilters;
  int m_nShownCount = 0;
  std::vector<CFTFVFilterDefinition*> m_filterDefinitions;
  std::vector<CFTFVFilterListbox*> m_filterListboxes;
  CFTFVFilterListbox* m_pRequestedListboxes[3] = {nullptr, nullptr, nullptr};
  IFTFVContentView* m_pContentView = nullptr;
  TFTFVString* m_pEmptyString = nullptr;
  OvOSAL::OvString m_strFullText;
  int m_nVisibleCount = 0;
  int m_nUnsortedCount = 0;
  int m_nShownVisibleCount = 0;
  HANDLE m_hWakeEvent = nullptr;
  HANDLE m_hIdleEvent = nullptr;
  std::atomic<LONG> m_nRefCount{0};

 private:
  bool m_bWorkerStopped = false;
  class CCompletionCall;
  friend class CCompletionCall;
  void Complete(CAsyncJob* job);
  void StartJob(CAsyncJob* job);
  static void ReplaceJob(CAsyncJob*& slot, CAsyncJob* job);
};

// ---- jobs ----

class CFTFVCore::CAsyncJob {
 public:
  enum EKind { eContentViewAttach, eFilterAttach, eFilterChange, eFulltext, eSort, eUpdate };

  explicit CAsyncJob(CFTFVCore* core) : m_pCore(core) {}
  virtual ~CAsyncJob() = default;
  virtual void Run() = 0;
  virtual void Cancel() { m_bWanted = false; }
  virtual bool IsCancelled() const { return !m_bWanted; }
  virtual void Prepare() { m_bWanted = true; }
  virtual EKind GetKind() const = 0;

  ULONG AddRef() { return static_cast<ULONG>(++m_nRefCount); }
  ULONG Release() {
    const LONG count = --m_nRefCount;
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
  }
  bool IsFilterChange() const { return GetKind() == eFilterChange || GetKind() == eFulltext; }

  std::atomic<LONG> m_nRefCount{1};
  std::atomic<bool> m_bWanted{true};
  bool m_bHandled = false;
  CFTFVCore* m_pCore;
};

class CFTFVCore::CContentViewAttachJob : public CAsyncJob {
 public:
  CContentViewAttachJob(CFTFVCore* core, IFTFVContentView* view, CFTFVSortingState* state);
  ~CContentViewAttachJob() override;
  void Run() override;
  void Prepare() override;
  EKind GetKind() const override { return eContentViewAttach; }

  IFTFVContentView* m_pView;
  CFTFVSortingState* m_pSortState;
};

class CFTFVCore::CFilterAttachJob : public CAsyncJob {
 public:
  CFilterAttachJob(CFTFVCore* core, const std::vector<CFTFVFilterDefinition*>& definitions);
  ~CFilterAttachJob() override;
  void Run() override;
  EKind GetKind() const override { return eFilterAttach; }

  std::vector<CFTFVFilterDefinition*> m_definitions;
  int m_nShownCount = 0;
  std::vector<CFTFVFilterDefinition*> m_detached;
};

class CFTFVCore::CFilterChange : public CAsyncJob {
 public:
  CFilterChange(CFTFVCore* core, int firstChanged, CFTFVCoreFilter* filter);
  ~CFilterChange() override;
  void Run() override;
  void Prepare() override;
  EKind GetKind() const override { return eFilterChange; }
  // The column index that the coalescing compares (a full-text job counts as 0).
  int GetCoalescingIndex() const { return GetKind() == eFulltext ? 0 : m_nFirstChanged; }

  int m_nFirstChanged;
  int m_nResult = 0;
  CFTFVCoreFilter* m_pFilter;
};

class CFTFVCore::CFulltextJob : public CFilterChange {
 public:
  CFulltextJob(CFTFVCore* core, const wchar_t* text, CFTFVCoreFilter* filter, CFTFVItem* reveal);
  ~CFulltextJob() override;
  void Run() override;
  EKind GetKind() const override { return eFulltext; }

  OvOSAL::OvString m_strText;
  CFTFVItem* m_pReveal;
};

class CFTFVCore::CSortJob : public CAsyncJob {
 public:
  CSortJob(CFTFVCore* core, CFTFVSortingState* state, int extra = 0);
  ~CSortJob() override;
  void Run() override;
  void Prepare() override;
  EKind GetKind() const override { return eSort; }

  CFTFVSortingState* m_pSortState;
  int m_nExtra;
};
