#include "views/core/FTFVCore.h"

#include <algorithm>
#include <mutex>

#include "appgui/OvAPCManagerGUIThread.h"
#include "config/CRMCounterTable.h"
#include "foundation/ThreadPool.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/win32/Windows.h"
#include "views/core/FTFVCoreBrowseInfo.h"
#include "views/core/FTFVFilter.h"

namespace {

std::mutex g_workerMutex;
CEventTriggeredThread* g_pWorker = nullptr;  // one for the process, kept to the end

CEventTriggeredThread* Worker() {
  std::lock_guard<std::mutex> hold(g_workerMutex);
  if (g_pWorker == nullptr) {
    g_pWorker = new CEventTriggeredThread(L"DBVCoreThread");
    // The slot's own reference: the worker drops the thread's reference to
    // itself whenever the last core leaves, and a later core needs it again.
    g_pWorker->AddRef();
  }
  return g_pWorker;
}

template <class T>
void Assign(T*& slot, T* value) {
  if (value != nullptr) value->AddRef();
  if (slot != nullptr) slot->Release();
  slot = value;
}

template <class T>
void ReleaseAll(std::vector<T*>& list) {
  for (T* entry : list)
    if (entry != nullptr) entry->Release();
  list.clear();
}

bool FiltersEqual(const CFTFVCoreFilter* a, const CFTFVCoreFilter* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return a->IsEqual(b);
}

}  // namespace

// ---- small counted types ----

bool CFTFVSortingState::IsEqual(const CFTFVSortingState* other) const {
  return other != nullptr && other->m_nColumn == m_nColumn && other->m_bReverse == m_bReverse;
}

bool CFTFVSortingState::AreEqual(const CFTFVSortingState* a, const CFTFVSortingState* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return a->IsEqual(b);
}

ULONG CFTFVSortingState::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_nRefCount)); }
ULONG CFTFVSortingState::Release() {
  const LONG count = InterlockedDecrement(&m_nRefCount);
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

ULONG CFTFVCoreFilter::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_nRefCount)); }
ULONG CFTFVCoreFilter::Release() {
  const LONG count = InterlockedDecrement(&m_nRefCount);
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

// ---- jobs ----

CFTFVCore::CContentViewAttachJob::CContentViewAttachJob(CFTFVCore* core, IFTFVContentView* view,
                                                       CFTFVSortingState* state)
    : CAsyncJob(core), m_pView(view), m_pSortState(state) {}
CFTFVCore::CContentViewAttachJob::~CContentViewAttachJob() {
  if (m_pSortState != nullptr) m_pSortState->Release();
}
void CFTFVCore::CContentViewAttachJob::Prepare() {
  CAsyncJob::Prepare();
  CFTFVCore* core = m_pCore;
  core->DetachContentView();
  core->m_pContentView = m_pView;
  if (COV_OVTLCBaseListbox* list = m_pView != nullptr ? m_pView->GetListbox() : nullptr) {
    core->SetHeaderSortMark();
    list->AddListener(static_cast<COV_Listener*>(static_cast<COV_OVTLCBaseListboxListener*>(core)));
  }
}
void CFTFVCore::CContentViewAttachJob::Run() { m_pCore->LoadOnce(this); }

CFTFVCore::CFilterAttachJob::CFilterAttachJob(CFTFVCore* core, const std::vector<CFTFVFilterDefinition*>& list)
    : CAsyncJob(core), m_definitions(list) {
  for (CFTFVFilterDefinition* definition : m_definitions) definition->AddRef();
}
CFTFVCore::CFilterAttachJob::~CFilterAttachJob() {
  ReleaseAll(m_definitions);
  ReleaseAll(m_detached);
}
void CFTFVCore::CFilterAttachJob::Run() { m_pCore->AttachFilters(this); }

CFTFVCore::CFilterChange::CFilterChange(CFTFVCore* core, int firstChanged, CFTFVCoreFilter* filter)
    : CAsyncJob(core), m_nFirstChanged(firstChanged), m_pFilter(filter) {
  if (m_pFilter != nullptr) m_pFilter->AddRef();
}
CFTFVCore::CFilterChange::~CFilterChange() {
  if (m_pFilter != nullptr) m_pFilter->Release();
}
void CFTFVCore::CFilterChange::Prepare() {
  CAsyncJob::Prepare();
  // The selections are read here, on the GUI thread, so the worker never touches a window.
  CFTFVCore* core = m_pCore;
  for (int i = 0; i < core->m_nShownCount && i < static_cast<int>(core->m_activeFilters.size()); ++i)
    core->m_activeFilters[static_cast<size_t>(i)]->CaptureSelection();
}
void CFTFVCore::CFilterChange::Run() { m_nResult = m_pCore->Refilter(m_nFirstChanged, m_pFilter); }

CFTFVCore::CFulltextJob::CFulltextJob(CFTFVCore* core, const wchar_t* text, CFTFVCoreFilter* filter,
                                      CFTFVItem* reveal)
    : CFilterChange(core, 0, filter), m_strText(text != nullptr ? text : L""), m_pReveal(reveal) {
  if (m_pReveal != nullptr) m_pReveal->AddRef();
}
CFTFVCore::CFulltextJob::~CFulltextJob() {
  if (m_pReveal != nullptr) m_pReveal->Release();
}
void CFTFVCore::CFulltextJob::Run() {
  m_pCore->m_stringPool.SetSearchText(m_strText, &m_bWanted);
  m_nResult = m_pCore->Refilter(-1, m_pFilter);
}

CFTFVCore::CSortJob::CSortJob(CFTFVCore* core, CFTFVSortingState* state, int extra)
    : CAsyncJob(core), m_pSortState(state), m_nExtra(extra) {}
CFTFVCore::CSortJob::~CSortJob() {
  if (m_pSortState != nullptr) m_pSortState->Release();
}
void CFTFVCore::CSortJob::Prepare() {
  CAsyncJob::Prepare();
  m_pCore->PrepareSort(m_pSortState, m_nExtra);
}
void CFTFVCore::CSortJob::Run() { m_pCore->ApplySortState(m_pSortState); }

// The completion of a run, queued into the GUI thread with a counted job.
class CFTFVCore::CCompletionCall : public COvAPCInvokationOpt<COvAPCInvokation::EInvokationFlagsX> {
 public:
  CCompletionCall(COvAPCManagerBase* manager, CFTFVCore* core, CAsyncJob* job)
      : COvAPCInvokationOpt(manager, core, COvAPCInvokation::AllowNested), m_pCore(core), m_pJob(job) {
    m_pJob->AddRef();
  }
  ~CCompletionCall() override { m_pJob->Release(); }
  void Execute() override {
    m_pCore->Complete(m_pJob);
    Finish();
  }

 private:
  CFTFVCore* m_pCore;
  CAsyncJob* m_pJob;
};

// ---- the core ----

CEventTriggeredThread* CFTFVCore::GetWorkerThread() {
  std::lock_guard<std::mutex> hold(g_workerMutex);
  return g_pWorker;
}

CFTFVCore::CFTFVCore() {
  m_pEmptyString = m_stringPool.Intern(L"");
  m_pRequestedSort = new CFTFVSortingState(6, false);
  m_hWakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  m_hIdleEvent = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  Worker()->AddJob(this, m_hWakeEvent);
}

void CFTFVCore::StopWorker() {
  if (m_bWorkerStopped) return;
  m_bWorkerStopped = true;
  if (m_pRunningJob != nullptr) m_pRunningJob->Cancel();
  if (CEventTriggeredThread* worker = GetWorkerThread()) worker->RemoveJob(m_hWakeEvent);
  // The worker may still be inside OnEvent with a copy of its registration.
  for (int i = 0; i < 29999 && m_nRefCount.load() > 0; ++i) Sleep(1);
  m_lock.Lock();
  m_lock.Unlock();
}

CFTFVCore::~CFTFVCore() {
  StopWorker();
  if (m_pRunningJob != nullptr) {
    m_pRunningJob->Release();
    m_pRunningJob = nullptr;
  }

  DetachContentView();

  for (CFTFVItem* item : m_items) item->Release();
  m_items.clear();

  // No completion may arrive once the core is gone.
  COvAPCManagerGUIThread::Instance()->RemoveInvokations(this);
  if (m_hWakeEvent != nullptr) CloseHandle(m_hWakeEvent);
  if (m_hIdleEvent != nullptr) CloseHandle(m_hIdleEvent);

  // Definitions and list boxes hold each other; let every list box go first.
  for (CFTFVFilterDefinition* definition : m_activeFilters) {
    definition->SetPendingListBox(nullptr);
    definition->Synchronize(this);
  }
  for (CFTFVFilterDefinition* definition : m_filterDefinitions) {
    definition->SetPendingListBox(nullptr);
    definition->Synchronize(this);
  }
  ReleaseAll(m_filterListboxes);
  for (CFTFVFilterListbox*& list : m_pRequestedListboxes) Assign(list, static_cast<CFTFVFilterListbox*>(nullptr));
  ReleaseAll(m_activeFilters);
  ReleaseAll(m_filterDefinitions);
  for (CAsyncJob** slot : {&m_pPendingAttach, &m_pPendingFilterAttach, &m_pPendingFilterChange, &m_pPendingSort})
    ReplaceJob(*slot, nullptr);
  if (m_pLastFilterAttach != nullptr) m_pLastFilterAttach->Release();
  Assign(m_pCurrentOrder, static_cast<CFTFVSortingState*>(nullptr));
  Assign(m_pRequestedSort, static_cast<CFTFVSortingState*>(nullptr));
  Assign(m_pPendingBrowse, static_cast<CFTFVCoreBrowseInfo*>(nullptr));
  Assign(m_pFilterInEffect, static_cast<CFTFVCoreFilter*>(nullptr));
  Assign(m_pRequestedFilter, static_cast<CFTFVCoreFilter*>(nullptr));
  RemoveAll();
}

ULONG CFTFVCore::AddRef() { return static_cast<ULONG>(++m_nRefCount); }
ULONG CFTFVCore::Release() { return static_cast<ULONG>(--m_nRefCount); }

BOOL CFTFVCore::OnEvent(HANDLE handle) {
  if (handle != m_hWakeEvent) return FALSE;
  OvOSAL::OvCriticalSectionLock hold(m_lock);
  CAsyncJob* job = m_pRunningJob;
  if (job != nullptr) {
    job->AddRef();
    job->Run();
    COvAPCManagerGUIThread* manager = COvAPCManagerGUIThread::Instance();
    manager->PostInvokation(new CCompletionCall(manager, this, job));
    job->Release();
  }
  AfterRunForTesting();
  // Still under the lock: the completion that starts the next job (and
  // resets the idle event) takes the lock, so this signal cannot land
  // after that reset and tell a waiter that a job not yet run is done.
  SetEvent(m_hIdleEvent);
  return TRUE;
}

void CFTFVCore::ReplaceJob(CAsyncJob*& slot, CAsyncJob* job) {
  if (job != nullptr) job->AddRef();
  if (slot != nullptr) slot->Release();
  slot = job;
}

void CFTFVCore::StartJob(CAsyncJob* job) {
  ReplaceJob(m_pRunningJob, job);
  job->Prepare();
  ResetEvent(m_hIdleEvent);
  SetEvent(m_hWakeEvent);
}

bool CFTFVCore::SubmitJob(CAsyncJob* job) {
  if (job == nullptr) return false;
  if (job->GetKind() == CAsyncJob::eFilterAttach)
    Assign(m_pLastFilterAttach, static_cast<CFilterAttachJob*>(job));
  if (m_pRunningJob == nullptr) {
    StartJob(job);
    return true;
  }
  CAsyncJob* running = m_pRunningJob;
  switch (job->GetKind()) {
    case CAsyncJob::eContentViewAttach:
      ReplaceJob(m_pPendingAttach, job);
      break;
    case CAsyncJob::eFilterAttach:
      ReplaceJob(m_pPendingFilterAttach, job);
      break;
    case CAsyncJob::eSort:
      ReplaceJob(m_pPendingSort, job);
      break;
    case CAsyncJob::eFulltext:
      ReplaceJob(m_pPendingFilterChange, job);
      if (running->IsFilterChange()) running->Cancel();
      break;
    case CAsyncJob::eFilterChange: {
      const int index = static_cast<CFilterChange*>(job)->GetCoalescingIndex();
      auto* pending = static_cast<CFilterChange*>(m_pPendingFilterChange);
      if (pending == nullptr || pending->GetCoalescingIndex() > index) ReplaceJob(m_pPendingFilterChange, job);
      if (running->IsFilterChange() && static_cast<CFilterChange*>(running)->GetCoalescingIndex() >= index)
        running->Cancel();
      break;
    }
    default:
      break;
  }
  return false;
}

void CFTFVCore::Complete(CAsyncJob* job) { OnJobDone(job); }

void CFTFVCore::OnJobDone(CAsyncJob* job) {
  OvOSAL::OvCriticalSectionLock hold(m_lock);
  if (job == nullptr || job->m_bHandled) return;
  if (job != m_pRunningJob) {
    if (job->GetKind() == CAsyncJob::eSort &&
        CFTFVSortingState::AreEqual(static_cast<CSortJob*>(job)->m_pSortState, m_pRequestedSort))
      SubmitJob(job);
    return;
  }
  switch (job->GetKind()) {
    case CAsyncJob::eFilterChange:
    case CAsyncJob::eFulltext:
      // A cancelled run was superseded by the filter change that waits; its
      // result would only flash up before that one is shown.
      if (!job->IsCancelled()) {
        OnFilterDone(static_cast<CFilterChange*>(job));
        if (job->GetKind() == CAsyncJob::eFulltext) {
          CFTFVItem* reveal = static_cast<CFulltextJob*>(job)->m_pReveal;
          if (reveal != nullptr && m_pContentView != nullptr) {
            m_pContentView->EnsureVisible(reveal);
            m_pContentView->SelectItem(reveal, true, false);
          }
        }
      }
      break;
    case CAsyncJob::eContentViewAttach:
      OnContentViewAttached(static_cast<CContentViewAttachJob*>(job));
      break;
    case CAsyncJob::eFilterAttach:
      OnFiltersAttached(static_cast<CFilterAttachJob*>(job));
      break;
    case CAsyncJob::eSort:
      OnSortDone(true, job);
      break;
    default:
      break;
  }
  job->m_bHandled = true;
  ReplaceJob(m_pRunningJob, nullptr);
  for (CAsyncJob** slot : {&m_pPendingFilterAttach, &m_pPendingAttach, &m_pPendingSort, &m_pPendingFilterChange}) {
    if (*slot == nullptr) continue;
    CAsyncJob* next = *slot;
    *slot = nullptr;
    SubmitJob(next);
    next->Release();
    break;
  }
}

void CFTFVCore::FlushFilterJobs() {
  while (m_pRunningJob != nullptr && (m_pPendingFilterChange != nullptr || m_pRunningJob->IsFilterChange())) {
    WaitForSingleObject(m_hIdleEvent, INFINITE);
    CAsyncJob* job = m_pRunningJob;
    job->AddRef();
    OnJobDone(job);
    job->Release();
  }
}

// ---- loading and counting ----

void CFTFVCore::LoadOnce(CContentViewAttachJob* job) {
  if (m_nLoadState != 0) return;
  m_nLoadState = 2;
  LoadItems(job->m_pSortState);
  ResetCounts();
  for (CFTFVItem* item : m_items) CountItem(item);
}

void CFTFVCore::LoadItems(CFTFVSortingState*) {}

void CFTFVCore::CountItem(CFTFVItem* item) {
  if (item->IsVisible()) ++m_nVisibleCount;
}
void CFTFVCore::UncountItem(CFTFVItem* item) {
  if (item->IsVisible()) --m_nVisibleCount;
}
void CFTFVCore::ResetCounts() { m_nVisibleCount = 0; }

bool CFTFVCore::MatchesItemFilter(CFTFVItem* item) {
  return m_pFilterInEffect == nullptr || m_pFilterInEffect->Matches(item);
}

void CFTFVCore::ReverseItems() { std::reverse(m_items.begin(), m_items.end()); }

int CFTFVCore::InsertItems(size_t first, size_t last, CAsyncJob*) {
  if (m_pContentView == nullptr) return m_nVisibleCount;
  last = std::min(last, m_items.size());
  for (size_t i = first; i < last; ++i) {
    CFTFVItem* item = m_items[i];
    m_pContentView->InsertItem(item, nullptr, nullptr);
    m_pContentView->ShowItem(item, item->IsVisible());
  }
  return m_nVisibleCount;
}

// ---- content view ----

void CFTFVCore::AttachContentView(IFTFVContentView* view) {
  if (view == nullptr) return;
  view->SetCore(this);
  auto* job = new CContentViewAttachJob(this, view, m_pRequestedSort != nullptr ? m_pRequestedSort->Clone() : nullptr);
  SubmitJob(job);
  job->Release();
}

void CFTFVCore::DetachContentView() {
  IFTFVContentView* view = m_pContentView;
  if (view == nullptr) return;
  view->BeginUpdate(5, this);
  view->RemoveAllItems(0);
  view->EndUpdate(5, this);
  if (COV_OVTLCBaseListbox* list = view->GetListbox())
    list->RemoveListener(static_cast<COV_Listener*>(static_cast<COV_OVTLCBaseListboxListener*>(this)));
  view->ClearCore(this);
  m_pContentView = nullptr;
}

void CFTFVCore::OnContentViewAttached(CContentViewAttachJob*) {
  if (m_pContentView == nullptr) return;
  m_pContentView->BeginUpdate(0, this);
  InsertItems(0, m_items.size(), nullptr);
  m_pContentView->EndUpdate(0, this);
}

// ---- filter columns ----

void CFTFVCore::AddFilterDefinition(CFTFVFilterDefinition* definition) {
  if (definition == nullptr) return;
  definition->AddRef();
  m_filterDefinitions.push_back(definition);
}

CFTFVFilterDefinition* CFTFVCore::GetFilterDefinition(int index) {
  if (index < 0 || index >= static_cast<int>(m_filterDefinitions.size())) return nullptr;
  return m_filterDefinitions[static_cast<size_t>(index)];
}

bool CFTFVCore::GetFilterValues(int index, CStringArray& out) {
  OvOSAL::OvCriticalSectionLock hold(m_lock);
  CFTFVFilterDefinition* definition = GetFilterDefinition(index);
  return definition != nullptr && definition->GetValueStrings(out);
}

void CFTFVCore::SetFilterListbox(int column, CFTFVFilterListbox* list) {
  if (column < 0 || column > 2) return;
  Assign(m_pRequestedListboxes[column], list);
}

void CFTFVCore::AttachFilters(const std::vector<CFTFVFilterDefinition*>& definitions) {
  auto* job = new CFilterAttachJob(this, definitions);
  SubmitJob(job);
  job->Release();
}

void CFTFVCore::ResetFilters() {
  AttachFilters(std::vector<CFTFVFilterDefinition*>());
  OvOSAL::OvCriticalSectionLock hold(m_lock);
  if (m_nLoadState != 0)
    for (CFTFVItem* item : m_items) item->m_pFilterValues[0] = item->m_pFilterValues[1] = item->m_pFilterValues[2] = nullptr;
}

void CFTFVCore::AttachFilters(CFilterAttachJob* job) {
  std::vector<CFTFVFilterDefinition*>& list = job->m_definitions;
  const int shown = std::min<int>(3, static_cast<int>(list.size()));
  for (CFTFVFilterDefinition* definition : m_filterDefinitions) {
    if (std::find(list.begin(), list.end(), definition) != list.end()) continue;
    definition->AddRef();
    list.push_back(definition);
  }
  for (CFTFVFilterDefinition* active : m_activeFilters) {
    if (std::find(list.begin(), list.end(), active) != list.end()) continue;
    active->Detach(m_items);
    active->AddRef();
    job->m_detached.push_back(active);
  }
  for (CFTFVFilterDefinition* definition : list) definition->AddRef();
  ReleaseAll(m_activeFilters);
  m_activeFilters = list;
  m_nShownCount = shown;
  job->m_nShownCount = shown;
  // Values are sorted by the ranks of their texts.
  m_stringPool.RankStrings();
  for (size_t i = 0; i < m_activeFilters.size(); ++i) {
    const int index = static_cast<int>(i) < shown ? static_cast<int>(i) : -1;
    m_activeFilters[i]->Attach(m_items, index, this);
  }
}

void CFTFVCore::OnFiltersAttached(CFilterAttachJob* job) {
  OvOSAL::OvCriticalSectionLock hold(m_lock);
  for (CFTFVFilterDefinition* definition : job->m_detached) {
    definition->SetPendingListBox(nullptr);
    definition->Synchronize(this);
  }
  ReleaseAll(m_filterListboxes);
  // Columns no longer shown give up their list boxes before the shown ones take theirs.
  for (size_t i = static_cast<size_t>(m_nShownCount); i < m_activeFilters.size(); ++i) {
    m_activeFilters[i]->SetPendingListBox(nullptr);
    m_activeFilters[i]->Synchronize(this);
  }
  for (int i = 0; i < m_nShownCount && i < static_cast<int>(m_activeFilters.size()); ++i) {
    CFTFVFilterDefinition* definition = m_activeFilters[static_cast<size_t>(i)];
    if (m_pRequestedListboxes[i] != nullptr) definition->SetPendingListBox(m_pRequestedListboxes[i]);
    definition->Synchronize(this);
    if (CFTFVFilterListbox* list = definition->GetListBox()) {
      list->AddRef();
      m_filterListboxes.push_back(list);
    }
  }
  if (m_pLastFilterAttach == job) Assign(m_pLastFilterAttach, static_cast<CFilterAttachJob*>(nullptr));
  if (m_pLastFilterAttach == nullptr && m_pPendingFilterAttach == nullptr && m_pPendingBrowse != nullptr) {
    CFTFVCoreBrowseInfo* info = m_pPendingBrowse;
    m_pPendingBrowse = nullptr;
    RestoreBrowseInfo(info);
    info->Release();
  }
  NotifyFilterStateChanged();
}

// ---- filtering ----

CFTFVFilterMask CFTFVCore::BuildFilterMask(int firstChanged) const {
  CFTFVFilterMask mask;
  const int columns = std::min<int>(m_nShownCount, static_cast<int>(m_activeFilters.size()));
  mask.m_nColumns = columns;
  mask.m_nFirstRecount = firstChanged;
  mask.m_dwRequired = (1u << (columns + 1)) - 1;
  mask.m_dwPreset = mask.m_dwRequired;
  if (m_stringPool.HasSearchWords()) mask.m_dwPreset &= ~1u;
  for (int i = 0; i < columns; ++i)
    if (m_activeFilters[static_cast<size_t>(i)]->IsAnySelected()) mask.m_dwPreset &= ~(1u << (i + 1));
  return mask;
}

int CFTFVCore::Refilter(int firstChanged, CFTFVCoreFilter* filter) {
  ResetCounts();
  for (int i = firstChanged + 1; i < m_nShownCount && i < static_cast<int>(m_activeFilters.size()); ++i)
    m_activeFilters[static_cast<size_t>(i)]->ClearVisibleCounts();
  const CFTFVFilterMask mask = BuildFilterMask(firstChanged);
  if (FiltersEqual(filter, m_pFilterInEffect)) {
    for (CFTFVItem* item : m_items) {
      item->UpdateVisibility(mask);
      CountItem(item);
    }
  } else {
    Assign(m_pFilterInEffect, filter);
    for (CFTFVItem* item : m_items) {
      item->SetPassesItemFilter(MatchesItemFilter(item));
      item->UpdateVisibility(mask);
      CountItem(item);
    }
  }
  return 0;
}

void CFTFVCore::OnFilterDone(CFilterChange* job) {
  if (m_pContentView != nullptr) {
    if (job->m_nResult != 0) {
      OnSortDone(true, job);
    } else {
      m_pContentView->BeginUpdate(4, this);
      for (CFTFVItem* item : m_items) m_pContentView->ShowItem(item, item->IsVisible());
      m_pContentView->EndUpdate(4, this);
    }
  }
  for (int i = 0; i < m_nShownCount && i < static_cast<int>(m_activeFilters.size()); ++i)
    m_activeFilters[static_cast<size_t>(i)]->UpdateValueList();
  m_nShownVisibleCount = m_nVisibleCount;
  NotifyCoreEvent(4);
}

void CFTFVCore::OnFilterSelectionChanged(int column) {
  if (IsSuppressed()) return;
  ++g_crmGUI_Filter_Click;
  auto* job = new CFilterChange(this, column, m_pRequestedFilter);
  SubmitJob(job);
  job->Release();
  NotifyFilterStateChanged();
}

void CFTFVCore::SetFullText(const wchar_t* text) {
  m_strFullText = text != nullptr ? text : L"";
  auto* job = new CFulltextJob(this, m_strFullText, m_pRequestedFilter, nullptr);
  SubmitJob(job);
  job->Release();
}

void CFTFVCore::SetItemFilter(CFTFVCoreFilter* filter) {
  if (filter != m_pRequestedFilter) {
    Assign(m_pRequestedFilter, filter);
    auto* job = new CFulltextJob(this, m_strFullText, m_pRequestedFilter, nullptr);
    SubmitJob(job);
    job->Release();
  }
  if (!IsSuppressed()) NotifyFilterStateChanged();
}

// ---- sorting ----

void CFTFVCore::GetRequestedSortState(CFTFVSortingState** out) {
  if (out == nullptr) return;
  *out = m_pRequestedSort;
  if (*out != nullptr) (*out)->AddRef();
}

void CFTFVCore::SetHeaderSortMark() {
  COV_OVTLCBaseListbox* list = m_pContentView != nullptr ? m_pContentView->GetListbox() : nullptr;
  if (list == nullptr || m_pRequestedSort == nullptr) return;
  list->SetSortColumnById(m_pRequestedSort->m_nColumn, m_pRequestedSort->m_bReverse ? 1 : 2, 0);
}

bool CFTFVCore::SetSortColumn(int column, bool reverse) {
  if (m_pRequestedSort == nullptr || m_pRequestedSort->m_nColumn != column) {
    auto* state = new CFTFVSortingState(column, false);
    Assign(m_pRequestedSort, state);
    state->Release();
  } else if (m_pRequestedSort->m_bReverse == reverse) {
    return false;
  }
  m_pRequestedSort->m_bReverse = reverse;
  auto* job = new CSortJob(this, m_pRequestedSort->Clone());
  SubmitJob(job);
  job->Release();
  SetHeaderSortMark();
  return true;
}

void CFTFVCore::SortByColumn(int column) {
  const bool reverse = m_pRequestedSort != nullptr && m_pRequestedSort->m_nColumn == column && !m_pRequestedSort->m_bReverse;
  SetSortColumn(column, reverse);
}

bool CFTFVCore::Resort() {
  if (m_pRequestedSort == nullptr) return false;
  auto* job = new CSortJob(this, m_pRequestedSort->Clone());
  SubmitJob(job);
  job->Release();
  return true;
}

void CFTFVCore::ApplySortState(CFTFVSortingState* state) {
  if (state == nullptr) return;
  if (m_pCurrentOrder != nullptr && m_pCurrentOrder->m_nColumn == state->m_nColumn) {
    if (m_pCurrentOrder->m_bReverse != state->m_bReverse) ReverseItems();
    Assign(m_pCurrentOrder, state);
    return;
  }
  Assign(m_pCurrentOrder, state);
  m_nUnsortedCount = static_cast<int>(m_items.size());
  SortItems();
}

void CFTFVCore::SortItems() {
  m_stringPool.RankStrings();
  Comparator compare = GetComparator();
  const size_t unsorted = std::min(m_items.size(), static_cast<size_t>(std::max(m_nUnsortedCount, 0)));
  if (unsorted > 0 && compare != nullptr) {
    const bool reverse = ReversesComparison();
    auto less = [compare, reverse](CFTFVItem* a, CFTFVItem* b) { return reverse ? compare(b, a) : compare(a, b); };
    auto middle = m_items.end() - static_cast<std::ptrdiff_t>(unsorted);
    std::stable_sort(middle, m_items.end(), less);
    if (middle != m_items.begin()) std::inplace_merge(m_items.begin(), middle, m_items.end(), less);
  }
  m_nUnsortedCount = 0;
}

int CFTFVCore::OnSortDone(bool ensureVisible, CAsyncJob* job) {
  int result = m_nVisibleCount;
  if (m_pContentView != nullptr) {
    m_pContentView->BeginUpdate(3, this);
    CFTFVItem* current = m_pContentView->GetCurrentItem();
    if (current != nullptr && std::find(m_items.begin(), m_items.end(), current) == m_items.end()) current = nullptr;
    m_pContentView->RemoveAllItems(1);
    result = InsertItems(0, m_items.size(), job);
    if (current != nullptr) {
      m_pContentView->SelectItem(current, true, true);
      if (ensureVisible) m_pContentView->EnsureVisible(current);
    }
    m_pContentView->EndUpdate(3, this);
  }
  m_nShownVisibleCount = m_nVisibleCount;
  NotifyCoreEvent(3);
  return result;
}

// ---- reveal, browse states, visible files ----

void CFTFVCore::RevealItem(CFTFVItem* item) {
  if (item == nullptr || m_pContentView == nullptr) return;
  m_pContentView->EnsureVisible(item);
  m_pContentView->SelectItem(item, true, false);
  if (m_pContentView->IsItemShown(item)) return;
  ++m_nSuppress;
  for (int i = 0; i < m_nShownCount && i < static_cast<int>(m_activeFilters.size()); ++i)
    m_activeFilters[static_cast<size_t>(i)]->SelectAll();
  --m_nSuppress;
  m_strFullText.Empty();
  auto* job = new CFulltextJob(this, L"", m_pRequestedFilter, item);
  SubmitJob(job);
  job->Release();
}

bool CFTFVCore::StoreBrowseInfo(CFTFVCoreBrowseInfo* info) {
  if (info == nullptr) return false;
  for (size_t i = 0; i < m_filterListboxes.size() && static_cast<int>(i) < info->GetSelectionCount(); ++i)
    info->StoreSelection(static_cast<int>(i), m_filterListboxes[i]);
  info->SetFullText(m_strFullText);
  info->SetSortState(m_pRequestedSort);  // the info keeps a clone
  info->SetItemFilter(m_pRequestedFilter);
  return true;
}

void CFTFVCore::RestoreBrowseInfo(CFTFVCoreBrowseInfo* info) {
  if (info == nullptr) return;
  ++m_nSuppress;
  if (info->HasSelections()) {
    if (m_pLastFilterAttach != nullptr) {
      Assign(m_pPendingBrowse, info);
    } else {
      for (int i = 0; i < m_nShownCount && i < static_cast<int>(m_activeFilters.size()); ++i)
        info->RestoreSelection(i, m_activeFilters[static_cast<size_t>(i)]);
    }
  }
  --m_nSuppress;
  Assign(m_pRequestedFilter, info->GetItemFilter());
  m_strFullText = info->GetFullText();
  auto* job = new CFulltextJob(this, m_strFullText, m_pRequestedFilter, nullptr);
  SubmitJob(job);
  job->Release();
  CFTFVSortingState* state = info->GetSortState();
  if (state != nullptr && !CFTFVSortingState::AreEqual(state, m_pRequestedSort)) {
    CFTFVSortingState* requested = state->Clone();
    Assign(m_pRequestedSort, requested);
    requested->Release();
    auto* sort = new CSortJob(this, m_pRequestedSort->Clone());
    SubmitJob(sort);
    sort->Release();
    SetHeaderSortMark();
  }
}

void CFTFVCore::CollectVisibleFiles(CFileInfoArray& files, AsyncWorking::IProgressElement* progress) {
  FlushFilterJobs();
  if (m_pContentView == nullptr) return;
  int added = 0;
  for (CFTFVItem* item : m_items) {
    if (!item->IsVisible()) continue;
    CFileInfo* record = item->GetFileInfo(true);
    if (record == nullptr) continue;
    files.Add(record);
    record->Release();
    ++added;
    if (progress != nullptr && m_nVisibleCount > 0)
      progress->SetPercentage(static_cast<float>(added) * 100.0f / static_cast<float>(m_nVisibleCount));
  }
}

// ---- listeners ----

void CFTFVCore::NotifyFilterStateChanged() {
  CGuardedWalk walk(*this);
  for (IFTFVCoreListener* listener : walk) listener->OnFilterStateChanged(0);
}

void CFTFVCore::NotifyCoreEvent(int kind) {
  CGuardedWalk walk(*this);
  for (IFTFVCoreListener* listener : walk) listener->OnCoreEvent(kind, this);
}

bool CFTFVCore::OnSelectionChanged(COV_Sender& sender, int) {
  auto* list = static_cast<COV_OVTLCBaseListbox*>(sender.GetSender());
  for (CFTFVFilterListbox* filterList : m_filterListboxes) {
    if (static_cast<COV_OVTLCBaseListbox*>(filterList) != list) continue;
    const int column = filterList->GetColumnIndex();
    if (column >= 0 && column <= 2) OnFilterSelectionChanged(column);
    break;
  }
  return false;
}

bool CFTFVCore::OnHeaderClick(COV_Sender& sender, NMHDR* header, bool) {
  COV_OVTLCBaseListbox* list = m_pContentView != nullptr ? m_pContentView->GetListbox() : nullptr;
  if (list == nullptr || sender.GetSender() != static_cast<void*>(list) || header == nullptr) return false;
  ++g_crmGUI_Sort_Click;
  COV_OVTLCView* view = list->GetView();
  if (view == nullptr) return false;
  HDITEMW item{};
  item.mask = HDI_LPARAM;
  if (!view->GetHeaderItem(reinterpret_cast<NMHEADERW*>(header)->iItem, &item)) return false;
  SortByColumn(static_cast<int>(item.lParam));
  return true;
}
