/*
 * Orders the library view by closeness to one reference title, with the slow lookup done on a
 * search thread. A sort by the similarity column posts a counted request; the search thread fills
 * in its scores, passes it back on a second stack and sets the result event. The worker then
 * caches the answer and queues another sort through the GUI thread, and that sort copies the
 * scores into the items. Until then only rows that already have a score go to the list. A
 * generation number, raised when an item gains or loses its title id, tells old answers from
 * current ones.
 */
#include "views/core/DBVCoreKavrel.h"

#include <cmath>
#include <cstring>

#include "appgui/OvAPCManagerGUIThread.h"
#include "appgui/JorvoBaseListbox.h"
#include "database/EngineLog.h"
#include "foundation/EventTriggeredThread.h"
#include "views/core/FTFVCoreBrowseInfo.h"
#include "views/lists/DBVSimilarityColumn.h"
#include "platform/win32/Windows.h"

namespace {

// The reference's own score: just above every answer the service gives.
float ReferenceScore() {
  // The bit pattern of the next float above 1.0f, about 1.00000012. A title scored exactly 1.0 by
  // the service therefore still ranks below the reference.
  const std::uint32_t bits = 0x3F800001u;
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

bool IsAnalysed(const CFVFileItem* item) { return (item->GetFlags1() & CFVFileItem::eHasTitleId) != 0; }

// Zero stands for "no title id": FindListItem refuses it, and PrepareSimilaritySort matches no
// item to a zero reference.
std::uint64_t TitleIdOf(const CFVFileItem* item) {
  std::uint64_t id = 0;
  return item->GetTitleId(id) ? id : 0;
}

// A null state, or one of another type, fails the cast and gives 0, so callers may pass an order
// that was never set.
std::uint64_t ReferenceOf(const CFTFVSortingState* state) {
  auto* typed = dynamic_cast<const CFVSortingState*>(state);
  return typed != nullptr ? typed->m_nReferenceTitleId : 0;
}

// Trial division upwards from n; 0 and 1 give 2. The limit is one above the root to absorb
// rounding, and d < candidate keeps a small number from being divided by itself. From 14: 14, 15
// and 16 fall to the divisors 2, 3 and 2, and 17 is returned.
size_t PrimeNotBelow(size_t n) {
  for (size_t candidate = n < 2 ? 2 : n;; ++candidate) {
    bool prime = true;
    const size_t limit = static_cast<size_t>(std::sqrt(static_cast<double>(candidate))) + 1;
    for (size_t d = 2; d <= limit && d < candidate; ++d)
      if (candidate % d == 0) {
        prime = false;
        break;
      }
    if (prime) return candidate;
  }
}

// Auto-reset and unsignalled at first: one wait consumes the signal, and several sets before that
// wait count as one. Readers must therefore empty their whole stack on each wake. The last owner
// closes the handle; a failed creation gives an empty pointer, which users test for.
std::shared_ptr<void> MakeAutoResetEvent() {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (event == nullptr) return {};
  return std::shared_ptr<void>(event, [](void* handle) { CloseHandle(static_cast<HANDLE>(handle)); });
}

}  // namespace

// ---- the lock-free stacks ----

CDBVCoreKavrelSort::CRequestStack::~CRequestStack() {
  for (CTuidConfidentialMap* request : PopAll()) request->Release();
}

// The reference is taken before the node is published, because the other side may pop and release
// the request the moment it becomes visible.
void CDBVCoreKavrelSort::CRequestStack::Push(CTuidConfidentialMap* request) {
  request->AddRef();
  auto* node = new Node{request, m_pTop.load()};
  // A failed exchange writes the present top into node->next, so the loop needs no body.
  while (!m_pTop.compare_exchange_weak(node->next, node)) {
  }
}

std::vector<CDBVCoreKavrelSort::CTuidConfidentialMap*> CDBVCoreKavrelSort::CRequestStack::PopAll() {
  // The whole list is taken in one exchange: no node is read after another
  // thread could have freed it.
  Node* top = m_pTop.load();
  while (top != nullptr && !m_pTop.compare_exchange_weak(top, nullptr)) {
  }
  std::vector<CTuidConfidentialMap*> taken;
  for (Node* node = top; node != nullptr;) {
    Node* next = node->next;
    // The list runs from newest to oldest, so inserting at the front turns it round: pushed A, B,
    // C, linked C, B, A, returned A, B, C.
    taken.insert(taken.begin(), node->request);
    delete node;
    node = next;
  }
  return taken;
}

// Hands a sort job made on the worker to the GUI thread's job queue.
class CDBVCoreKavrelSort::CSortCall : public COvAPCInvokationOpt<COvAPCInvokation::EInvokationFlagsX> {
 public:
  // Takes over the caller's reference to the state; HandleResults passes a fresh clone.
  CSortCall(COvAPCManagerBase* manager, CDBVCoreKavrelSort* core, CFTFVSortingState* state)
      : COvAPCInvokationOpt(manager, static_cast<CFTFVCore*>(core), COvAPCInvokation::AllowNested),
        m_pCore(core),
        m_pState(state) {}
  // Covers a call that is discarded before Execute ran, as when the core's destructor removes its
  // queued invocations.
  ~CSortCall() override {
    if (m_pState != nullptr) m_pState->Release();
  }
  void Execute() override {
    auto* job = new CSortJob(m_pCore, m_pState);
    // Without this the destructor would release a state that now belongs to the job.
    m_pState = nullptr;  // the job's now
    m_pCore->SubmitJob(job);
    job->Release();
    Finish();
  }

 private:
  CDBVCoreKavrelSort* m_pCore;
  CFTFVSortingState* m_pState;
};

// ---- the core ----

CDBVCoreKavrelSort::CDBVCoreKavrelSort(ovdba::CDBAccess* connection, COVDBChangeListenerAccu* relay,
                                       IDBVSimilaritySource* source)
    : CDBVCore(connection, relay), m_pSource(source) {
  // Both events must exist before the thread starts, since it copies the request event at once and
  // signals the result event later.
  m_requestEvent = MakeAutoResetEvent();
  m_resultEvent = MakeAutoResetEvent();
  // Created suspended so that the thread has its name before it runs any code.
  m_hSearchThread = CreateThread(nullptr, 0, &SearchThreadProc, this, CREATE_SUSPENDED, nullptr);
  if (m_hSearchThread != nullptr) {
    SetThreadDescription(m_hSearchThread, L"CDBVCoreKavrelSearch");
    ResumeThread(m_hSearchThread);
  }
  // Makes the worker call OnEvent with this handle whenever the search thread signals a finished
  // request.
  if (m_resultEvent) GetWorkerThread()->AddJob(this, static_cast<HANDLE>(m_resultEvent.get()));
  m_pColumn = new CDBVSimilarityColumn(kColumnCellHeight, this);
  m_pColumn->AddRef();
  m_pColumn->LoadSkin();
}

void CDBVCoreKavrelSort::SetColumnReference(std::uint64_t titleId) {
  m_nColumnReference = titleId;
  if (m_pColumn != nullptr) m_pColumn->SetReference(titleId);
}

void CDBVCoreKavrelSort::AttachContentView(IFTFVContentView* view) {
  CDBVCore::AttachContentView(view);
  auto* list = view != nullptr ? dynamic_cast<CJorvoBaseListbox*>(view->GetListbox()) : nullptr;
  if (list == nullptr || m_pColumn == nullptr) return;
  ILBColumnController* present = nullptr;
  // Only this core's own column counts as registered; a controller left by another core is
  // replaced.
  const bool registered = list->GetColumnController(kSimilarityColumn, &present) &&
                          dynamic_cast<CDBVSimilarityColumn*>(present) == m_pColumn;
  // The list returned a counted pointer. It is needed just for the comparison above, so the count
  // goes back before any replacement.
  if (present != nullptr) present->Release();
  if (!registered) list->SetColumnController(kSimilarityColumn, m_pColumn, true);
}

CDBVCoreKavrelSort::~CDBVCoreKavrelSort() {
  if (m_pColumn != nullptr) {
    // A list may keep the column longer than the core lives.
    m_pColumn->SetNotify(nullptr);
    m_pColumn->Release();
  }
  m_pColumn = nullptr;
  // The flag must fall before the event is set. In the other order the thread could consume the
  // signal, still read 1 and wait again, and the wait below would never end.
  m_bRunning = 0;
  if (m_requestEvent) SetEvent(static_cast<HANDLE>(m_requestEvent.get()));
  if (m_hSearchThread != nullptr) {
    // A query already running is not interrupted, so this lasts until it returns. The thread uses
    // the stacks and the source through this object, which must not go before it.
    WaitForSingleObject(m_hSearchThread, INFINITE);
    CloseHandle(m_hSearchThread);
  }
  if (m_resultEvent) {
    if (CEventTriggeredThread* worker = GetWorkerThread()) worker->RemoveJob(static_cast<HANDLE>(m_resultEvent.get()));
  }
  // The worker reads the cache and posts sort calls, so it has to stop before the queued calls are
  // removed and the cache entries released.
  StopWorker();
  // A queued CSortCall holds a bare pointer to this core. The cast matches the one in its
  // constructor, so both name the same base address.
  COvAPCManagerGUIThread::Instance()->RemoveInvokations(static_cast<CFTFVCore*>(this));
  if (m_pSimilarityProgress != nullptr) {
    if (GetProgressManager() != nullptr) GetProgressManager()->RemoveElement(m_pSimilarityProgress);
    m_pSimilarityProgress->Release();
  }
  for (auto& entry : m_cache) entry.second->Release();
  m_cache.clear();
  SetCurrentResult(nullptr);
}

// Adds the new reference before dropping the old one, so passing the result already held does not
// destroy it. Null clears it.
void CDBVCoreKavrelSort::SetCurrentResult(CTuidConfidentialMap* result) {
  if (result != nullptr) result->AddRef();
  if (m_pCurrentResult != nullptr) m_pCurrentResult->Release();
  m_pCurrentResult = result;
  m_bAnswerShown = false;
}

// ---- the search thread ----

DWORD WINAPI CDBVCoreKavrelSort::SearchThreadProc(LPVOID self) {
  auto* core = static_cast<CDBVCoreKavrelSort*>(self);
  core->SearchLoop(core->m_requestEvent);
  return 0;
}

// The event comes by value, so the thread holds its own share and the handle stays open while it
// waits. The running flag is tested after each pass, because the destructor's wake-up may arrive
// with no request at all.
void CDBVCoreKavrelSort::SearchLoop(std::shared_ptr<void> requestEvent) {
  if (!requestEvent) return;
  do {
    WaitForSingleObject(static_cast<HANDLE>(requestEvent.get()), INFINITE);
    for (CTuidConfidentialMap* request : m_requests.PopAll()) {
      // A request given up before its turn costs no query. If the reference goes from A to B to C
      // before the thread wakes, A and B are unwanted and only C is looked up.
      if (request->m_bWanted.load() && m_bRunning.load() != 0) {
        RunQuery(request);
        // The push adds its own reference and comes before the event; signalled first, the worker
        // could find the stack empty and leave the answer lying until the next signal.
        m_results.Push(request);
        if (m_resultEvent) SetEvent(static_cast<HANDLE>(m_resultEvent.get()));
      }
      // Returns the reference that came with the request stack, whether the query ran or was
      // skipped.
      request->Release();
    }
  } while (m_bRunning.load() != 0);
}

void CDBVCoreKavrelSort::RunQuery(CTuidConfidentialMap* request) {
  ++m_nQueries;
  IDBVSimilaritySource::Answers answers;
  // A missing source takes the same path as a failed query.
  if (m_pSource != nullptr && m_pSource->FindSimilar(request->m_nReference, request->m_nMaximum, answers)) {
    request->m_scores.clear();
    // Room for 1.3 times the answers, rounded up to a prime: 100 answers ask for 130 and get at
    // least 131 buckets. The default load factor of 1 is then not reached, so the filling below
    // causes no rehash.
    request->m_scores.rehash(PrimeNotBelow(static_cast<size_t>(static_cast<double>(answers.size()) * 1.3)));
    for (const auto& answer : answers) request->m_scores[answer.first] = answer.second;
    request->m_bSucceeded = true;
    // Set after the scores are complete, because a sort on the worker reads them as soon as it
    // sees this flag.
    request->m_bReady = true;
  } else {
    ovdba::CLogEntry(2) << L"CDBVCoreKavrelSort: no similar titles (the music analysis is not available)";
  }
  // Set last and on failure too. Whoever sees it finds the success flag final, and without it a
  // failed query would leave the view waiting for ever.
  request->m_bDone = true;
}

void CDBVCoreKavrelSort::PostRequest(CTuidConfidentialMap* request) {
  // Must precede the push: the search thread may test the flag as soon as the request is on the
  // stack.
  request->m_bWanted = true;
  m_requests.Push(request);
  if (m_requestEvent) SetEvent(static_cast<HANDLE>(m_requestEvent.get()));
}

// ---- "DBVCoreThread" ----

BOOL CDBVCoreKavrelSort::OnEvent(HANDLE handle) {
  if (!m_resultEvent || handle != static_cast<HANDLE>(m_resultEvent.get())) return CDBVCore::OnEvent(handle);
  HandleResults();
  return TRUE;
}

void CDBVCoreKavrelSort::HandleResults() {
  OvOSAL::OvCriticalSectionLock hold(m_lock);
  for (CTuidConfidentialMap* finished : m_results.PopAll()) {
    // Only an answer that was found is kept, under its own reference (not
    // the current result's, which may still be searching); an older
    // generation's answer makes room for it.
    if (finished->m_bDone.load() && finished->m_bSucceeded.load()) {
      // A first answer for a reference is stored. A later one replaces it only if it is of the
      // present generation and the entry is not: with generation 5 and an entry of 3, an answer of
      // 5 goes in and one of 4 is dropped.
      auto found = m_cache.find(finished->m_nReference);
      if (found == m_cache.end()) {
        finished->AddRef();
        m_cache.emplace(finished->m_nReference, finished);
      } else if (found->second->m_nGeneration != finished->m_nGeneration &&
                 finished->m_nGeneration == m_nGeneration) {
        finished->AddRef();
        found->second->Release();
        found->second = finished;
      }
    }
    finished->Release();
  }
  // A new sort is posted only if the view is still in similarity order and its current request,
  // for the same reference, is finished. An answer to an abandoned reference is thus cached but
  // moves no rows.
  if (m_pCurrentOrder == nullptr || m_pCurrentOrder->m_nColumn != kSimilarityColumn) return;
  if (m_pCurrentResult == nullptr || !m_pCurrentResult->m_bDone.load()) return;
  if (ReferenceOf(m_pCurrentOrder) != m_pCurrentResult->m_nReference) return;
  COvAPCManagerGUIThread* manager = COvAPCManagerGUIThread::Instance();
  // The clone gives the call a state of its own, whatever happens to the current order before the
  // GUI thread gets to it.
  auto* call = new CSortCall(manager, this, m_pCurrentOrder->Clone());
  manager->PostInvokation(call);
}

// The result can change between two calls, since the search thread sets the done flag without the
// lock. A failed query ends the waiting as well.
bool CDBVCoreKavrelSort::IsWaitingForAnswer() const {
  return m_pCurrentOrder != nullptr && m_pCurrentOrder->m_nColumn == kSimilarityColumn &&
         m_pCurrentResult != nullptr && !m_pCurrentResult->m_bDone.load();
}

void CDBVCoreKavrelSort::SortItems() {
  if (m_nUnsortedCount > 0 && m_pCurrentOrder != nullptr && m_pCurrentOrder->m_nColumn == kSimilarityColumn)
    PrepareSimilaritySort();
  CDBVCore::SortItems();
}

// Runs at least twice per new reference. The first sort marks the reference, gives all others -1
// and posts a request; the sort queued by HandleResults meets the same result with its ready flag
// set and applies the scores. A cached answer of the present generation does both in one pass.
void CDBVCoreKavrelSort::PrepareSimilaritySort() {
  if (m_pSimilarityProgress == nullptr && GetProgressManager() != nullptr)
    GetProgressManager()->AddElement(m_pSimilarityProgress, this);
  if (m_pSimilarityProgress != nullptr) m_pSimilarityProgress->SetPercentage(0);  // "Ähnlichkeit wird berechnet..."

  const std::uint64_t reference = ReferenceOf(m_pCurrentOrder);
  bool rank = true;
  if (m_pCurrentResult != nullptr) {
    if (m_pCurrentResult->m_nReference != reference) {
      m_pCurrentResult->m_bWanted = false;
      SetCurrentResult(nullptr);
    } else if (m_pCurrentResult->m_nGeneration == m_nGeneration) {
      if (m_pCurrentResult->m_bReady.load()) ApplySimilarityResults(m_pCurrentResult);
      // Same reference and same generation: the request is either still searching or already
      // applied, so no second one is posted.
      return;
    } else {
      // The old scores stay until the new answer is there.
      m_pCurrentResult->m_bWanted = false;
      SetCurrentResult(nullptr);
      rank = false;
    }
  }
  if (rank) {
    size_t last = m_items.size();
    // -1 means "no score yet". Several files may share the reference's title id; each gets the
    // reference score, and the last one found is moved to the front.
    for (size_t i = 0; i < m_items.size(); ++i) {
      auto* item = static_cast<CFVFileItem*>(m_items[i]);
      const bool isReference = reference != 0 && TitleIdOf(item) == reference;
      item->SetSimilarity(isReference ? ReferenceScore() : -1.0f);
      if (isReference) last = i;
    }
    // If the reference is not in the view, or the view is empty, last equals the size and nothing
    // is swapped.
    if (last < m_items.size()) std::swap(m_items[0], m_items[last]);
    m_nUnsortedCount = static_cast<int>(m_items.size());
  }
  // A cached answer saves the query. One from an older generation is dropped, together with the
  // reference the map held.
  auto cached = m_cache.find(reference);
  if (cached != m_cache.end()) {
    if (cached->second->m_nGeneration == m_nGeneration) {
      SetCurrentResult(cached->second);
      ApplySimilarityResults(m_pCurrentResult);
    } else {
      cached->second->Release();
      m_cache.erase(cached);
    }
  }
  if (m_pCurrentResult == nullptr) {
    auto* request = new CTuidConfidentialMap(reference, m_nGeneration);
    SetCurrentResult(request);
    // SetCurrentResult has taken its own reference; this gives up the one from construction, and
    // the member keeps the request alive for the post.
    request->Release();
    PostRequest(m_pCurrentResult);
  }
}

void CDBVCoreKavrelSort::ApplySimilarityResults(CTuidConfidentialMap* map) {
  ResetCounts();
  for (CFTFVItem* entry : m_items) {
    auto* item = static_cast<CFVFileItem*>(entry);
    // Only items still at -1 take a score, so the reference keeps its higher one even if the
    // service lists it too. Analysed titles missing from the answer stay at -1.
    if (IsAnalysed(item) && item->GetSimilarity() == -1.0f) {
      auto found = map->m_scores.find(TitleIdOf(item));
      if (found != map->m_scores.end()) item->SetSimilarity(found->second);
    }
    CountItem(item);
  }
  // Clearing the ready flag keeps later sorts from applying the same answer again; the applied
  // flag tells OnSortDone that the items carry it.
  map->m_bReady = false;
  map->m_bApplied = true;
  m_nUnsortedCount = static_cast<int>(m_items.size());
}

int CDBVCoreKavrelSort::InsertItems(size_t first, size_t last, CAsyncJob* job) {
  // During OnSortDone the decision is already fixed as 0 or 1; at other times -1 makes this ask
  // for the live state.
  const bool waiting = m_nShowOnlyReference >= 0 ? m_nShowOnlyReference != 0 : IsWaitingForAnswer();
  if (waiting) {
    // Until the answer is there only the reference is shown.
    for (size_t i = first; i < last && i < m_items.size(); ++i)
      if (static_cast<CFVFileItem*>(m_items[i])->GetSimilarity() == -1.0f) {
        // Cuts the range at the first item without a score. With scores 1.00000012, -1, -1 and a
        // range of 0 to 3, last becomes 1 and one row is handed over.
        last = i;
        break;
      }
  }
  return CDBVCore::InsertItems(first, last, job);
}

int CDBVCoreKavrelSort::OnSortDone(bool ensureVisible, CAsyncJob* job) {
  // The search thread may finish meanwhile: one look decides both what is
  // handed over and what the state says.
  const bool waiting = IsWaitingForAnswer();
  if (m_pContentView != nullptr && !waiting && m_pSimilarityProgress != nullptr) {
    if (GetProgressManager() != nullptr) GetProgressManager()->RemoveElement(m_pSimilarityProgress);
    m_pSimilarityProgress->Release();
    m_pSimilarityProgress = nullptr;
  }
  m_nShowOnlyReference = waiting ? 1 : 0;
  const int result = CDBVCore::OnSortDone(ensureVisible, job);
  m_nShowOnlyReference = -1;
  // A query may finish after the scores were prepared but before this point. It is then successful
  // but not applied, so the state stays "searching" until the sort queued by HandleResults has
  // run.
  m_bAnswerShown = m_pCurrentResult != nullptr && !waiting &&
                   (!m_pCurrentResult->m_bSucceeded.load() || m_pCurrentResult->m_bApplied.load());
  return result;
}

// The similarity order has no reversed form, so the reference stays at the top.
void CDBVCoreKavrelSort::ReverseItems() {
  if (m_pCurrentOrder != nullptr && m_pCurrentOrder->m_nColumn == kSimilarityColumn) return;
  CDBVCore::ReverseItems();
}

void CDBVCoreKavrelSort::CountItem(CFTFVItem* item) {
  CDBVCore::CountItem(item);
  if (IsAnalysed(static_cast<CFVFileItem*>(item))) ++m_nAnalysed;
}

void CDBVCoreKavrelSort::UncountItem(CFTFVItem* item) {
  CDBVCore::UncountItem(item);
  // The counter is unsigned; without the test an extra call would turn 0 into 4294967295.
  if (IsAnalysed(static_cast<CFVFileItem*>(item)) && m_nAnalysed > 0) --m_nAnalysed;
}

void CDBVCoreKavrelSort::ResetCounts() {
  CDBVCore::ResetCounts();
  m_nAnalysed = 0;
}

bool CDBVCoreKavrelSort::UpdateItem(CFVFileItem* fresh, CFVFileItem* existing, const CFTFVFilterMask& mask,
                                    CFVChangeMap& map) {
  // A title id gained or lost makes the current result and the cached answers outdated for the
  // next sort. Otherwise the old score moves to the fresh item, so a plain update does not cost
  // the row its place.
  if (IsAnalysed(fresh) != IsAnalysed(existing))
    ++m_nGeneration;
  else
    fresh->SetSimilarity(existing->GetSimilarity());
  return CDBVCore::UpdateItem(fresh, existing, mask, map);
}

// ---- GUI thread ----

CDBVFileItem* CDBVCoreKavrelSort::FindListItem(std::uint64_t titleId, bool analysedOnly) {
  // The list's own rows: the item vector belongs to the worker while a job runs.
  if (titleId == 0 || m_pContentView == nullptr) return nullptr;
  // Several rows may carry the same title id; the first in list order wins. Rows of another item
  // type are passed over.
  for (CFTFVItem* entry = m_pContentView->NextItem(nullptr); entry != nullptr; entry = m_pContentView->NextItem(entry)) {
    auto* item = dynamic_cast<CDBVFileItem*>(entry);
    if (item == nullptr || TitleIdOf(item) != titleId) continue;
    if (analysedOnly && !IsAnalysed(item)) continue;
    return item;
  }
  return nullptr;
}

void CDBVCoreKavrelSort::SortByColumn(int column) {
  if (column != kSimilarityColumn) {
    CDBVCore::SortByColumn(column);
    return;
  }
  // The order cannot be reversed, so choosing the column again does nothing.
  if (m_pRequestedSort != nullptr && m_pRequestedSort->m_nColumn == kSimilarityColumn) return;
  // The column's reference comes before the one in the requested order. If neither has an analysed
  // row in the list, null is passed on and SortBySimilarity uses the current item.
  const std::uint64_t reference = m_nColumnReference != 0 ? m_nColumnReference : ReferenceOf(m_pRequestedSort);
  SortBySimilarity(FindListItem(reference, true));
}

void CDBVCoreKavrelSort::SortBySimilarity(CFVFileItem* chosen) {
  if (m_pContentView == nullptr) return;
  CFTFVItem* candidate = chosen;
  if (candidate == nullptr) candidate = m_pContentView->GetCurrentItem();
  auto* item = dynamic_cast<CDBVFileItem*>(candidate);
  if (item == nullptr) {
    // "Es wurde noch kein Titel ausgewählt."
    m_eChoice = eNoTitle;
    return;
  }
  std::uint64_t titleId = TitleIdOf(item);
  if (titleId == 0) {
    std::uint64_t analysed = 0;
    // Analyses the file on demand, before anything is changed: if that fails, the previous order
    // stays and only the reported state differs.
    if (m_pSource == nullptr || !m_pSource->AnalyseFile(item, analysed) || analysed == 0) {
      m_eChoice = eNotAnalysed;
      return;
    }
    item->SetTitleId(&analysed);
    titleId = analysed;
  }
  // Clears an earlier failed choice, which GetSimilarityState would otherwise go on reporting.
  m_eChoice = eNoSimilarity;
  m_pContentView->SelectItem(item, true, false);
  auto* state = new CFVSortingState(kSimilarityColumn, false);
  state->SetReference(item);
  if (m_pRequestedSort != nullptr) m_pRequestedSort->Release();
  m_pRequestedSort = state;
  // The job gets a clone, so the GUI thread can replace or edit the requested order without
  // touching the state the worker sorts by.
  auto* job = new CSortJob(this, state->Clone());
  SubmitJob(job);
  job->Release();
  SetColumnReference(titleId);
  SetHeaderSortMark();
  NotifyFilterStateChanged();
}

// Submits no sort job, so the rows keep their present order and scores.
void CDBVCoreKavrelSort::ClearReference() {
  SetColumnReference(0);
  if (auto* state = dynamic_cast<CFVSortingState*>(m_pRequestedSort)) state->SetReference(nullptr);
  if (m_pContentView != nullptr) {
    m_pContentView->BeginUpdate(4, this);
    m_pContentView->EndUpdate(4, this);
  }
  NotifyFilterStateChanged();
}

void CDBVCoreKavrelSort::RestoreBrowseInfo(CFTFVCoreBrowseInfo* info) {
  if (info != nullptr) {
    auto* stored = dynamic_cast<CFVSortingState*>(info->GetSortState());
    if (stored != nullptr && !CFTFVSortingState::AreEqual(stored, m_pRequestedSort))
      SetColumnReference(stored->m_nReferenceTitleId);
  }
  CDBVCore::RestoreBrowseInfo(info);
}

// The result says whether a reference is set, not whether a row was found. Unlike the sort, this
// also accepts a row that is not analysed.
bool CDBVCoreKavrelSort::GoToReference() {
  const std::uint64_t reference = m_nColumnReference != 0 ? m_nColumnReference : ReferenceOf(m_pRequestedSort);
  if (reference == 0) return false;
  if (m_pContentView == nullptr) return true;
  if (CDBVFileItem* item = FindListItem(reference, false)) RevealItem(item);
  return true;
}

CDBVCoreKavrelSort::ESimilarityState CDBVCoreKavrelSort::GetSimilarityState() const {
  OvOSAL::OvCriticalSectionLock hold(const_cast<OvOSAL::OvCriticalSection&>(m_lock));
  if (m_eChoice != eNoSimilarity) return m_eChoice;
  if (m_pCurrentOrder == nullptr || m_pCurrentOrder->m_nColumn != kSimilarityColumn || m_pCurrentResult == nullptr)
    return eNoSimilarity;
  // Asks what the list shows rather than whether the query is done, so "sorted" is not reported
  // while the old rows are still on screen.
  if (!m_bAnswerShown.load()) return eSearching;
  return m_pCurrentResult->m_bSucceeded.load() ? eSorted : eUnavailable;
}
