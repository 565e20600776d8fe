#pragma once
// The library view core that can sort the whole library by musical
// similarity to one reference title (sort column 39). The similarity query
// is slow, so it runs on a thread of its own ("CDBVCoreKavrelSearch"),
// which takes requests from a lock-free stack and hands finished answers
// back through another; "DBVCoreThread" is woken by the result event and
// re-sorts when the answer for the current reference has arrived. Finished
// answers are kept per reference for later sorts.
//
// Lock order: the core's lock, then nothing; the two stacks are lock-free
// and the request flags atomic, so the search thread never takes the core's
// lock.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/ThreadPool.h"
#include "views/core/DBVCore.h"

// The music-analysis service as the similarity sort uses it. Without the
// service nothing is analysed and no similar titles are found.
class CDBVSimilarityColumn;

class IDBVSimilaritySource {
 public:
  virtual ~IDBVSimilaritySource() = default;
  using Answers = std::vector<std::pair<std::uint64_t, float>>;
  // The search thread: the titles like the reference (title id and a score
  // in 0..1), at most `maxCount`; false when the service cannot answer.
  virtual bool FindSimilar(std::uint64_t reference, int maxCount, Answers& answers) = 0;
  // The GUI thread: analyses the item's file; its new title id, or false.
  virtual bool AnalyseFile(CFVFileItem* item, std::uint64_t& titleId) = 0;
};

class IDBVSimilarityNotify {
 public:
  virtual ~IDBVSimilarityNotify() = default;
  virtual void OnAnalysesDone() = 0;
  virtual void SortBySimilarity(CFVFileItem* item) = 0;
  virtual void ClearReference() = 0;
};

class CDBVCoreKavrelSort : public CDBVCore, public IDBVSimilarityNotify, public AsyncWorking::IProgressFeedback {
 public:
  class CTuidConfidentialMap;

  static constexpr int kSimilarityColumn = 39;
  static constexpr int kMaximumAnswers = 10000;
  // The similarity column centres its pictures in rows of this height.
  static constexpr int kColumnCellHeight = 17;

  // What the similarity order shows now.
  enum ESimilarityState {
    eNoSimilarity = 0,   // not sorted by similarity
    eSearching = 1,      // the answer for the reference is awaited
    eSorted = 2,         // sorted by the answer
    eUnavailable = 3,    // the analysis service gave no answer: nothing is analysed
    eNoTitle = 4,        // no title was chosen as reference
    eNotAnalysed = 5,    // the chosen title is not analysed and cannot be
  };

  // source: the analysis service (not owned; it outlives the core); null
  // when the service is absent.
  explicit CDBVCoreKavrelSort(ovdba::CDBAccess* connection = nullptr, COVDBChangeListenerAccu* relay = nullptr,
                              IDBVSimilaritySource* source = nullptr);
  ~CDBVCoreKavrelSort() override;

  // ---- IDBVSimilarityNotify (GUI thread) ----
  void OnAnalysesDone() override {}
  void SortBySimilarity(CFVFileItem* item) override;
  void ClearReference() override;
  void OnCancel() override {}

  void SortByColumn(int column) override;
  // A stored similarity order gives its reference to the column first.
  void RestoreBrowseInfo(CFTFVCoreBrowseInfo* info) override;
  // Selects and shows the first item of the reference; false when no
  // reference is set.
  bool GoToReference();
  // The reference the similarity column shows.
  std::uint64_t GetColumnReference() const { return m_nColumnReference; }
  // The similarity column (column 39) shows the same reference.
  void SetColumnReference(std::uint64_t titleId);
  // The column controller of column 39, registered with every list that
  // attaches (counted by the core).
  CDBVSimilarityColumn* GetSimilarityColumn() const { return m_pColumn; }
  void AttachContentView(IFTFVContentView* view) override;

  // ---- state (GUI thread, between jobs) ----
  ESimilarityState GetSimilarityState() const;
  std::uint32_t GetAnalysedCount() const { return m_nAnalysed; }
  std::uint32_t GetAnalysisGeneration() const { return m_nGeneration; }
  size_t GetCacheSize() const { return m_cache.size(); }
  bool IsCached(std::uint64_t reference) const { return m_cache.count(reference) != 0; }
  // Requests the search thread has run.
  std::uint32_t GetQueryCount() const { return m_nQueries.load(); }

  BOOL OnEvent(HANDLE handle) override;

 protected:
  void SortItems() override;
  int InsertItems(size_t first, size_t last, CAsyncJob* job) override;
  int OnSortDone(bool ensureVisible, CAsyncJob* job) override;
  void ReverseItems() override;
  void CountItem(CFTFVItem* item) override;
  void UncountItem(CFTFVItem* item) override;
  void ResetCounts() override;
  bool UpdateItem(CFVFileItem* fresh, CFVFileItem* existing, const CFTFVFilterMask& mask, CFVChangeMap& map) override;

 private:
  class CSortCall;
  // A lock-free stack of counted requests: pushed by one side, emptied at
  // once by the other.
  class CRequestStack {
   public:
    ~CRequestStack();
    void Push(CTuidConfidentialMap* request);  // takes a reference
    // Every entry, oldest first; the stack's references go to the caller.
    std::vector<CTuidConfidentialMap*> PopAll();

   private:
    struct Node {
      CTuidConfidentialMap* request;
      Node* next;
    };
    std::atomic<Node*> m_pTop{nullptr};
  };

  bool IsWaitingForAnswer() const;
  void PrepareSimilaritySort();
  void ApplySimilarityResults(CTuidConfidentialMap* map);
  void PostRequest(CTuidConfidentialMap* request);
  void HandleResults();
  void SetCurrentResult(CTuidConfidentialMap* result);
  CDBVFileItem* FindListItem(std::uint64_t titleId, bool analysedOnly);
  static DWORD WINAPI SearchThreadProc(LPVOID self);
  void SearchLoop(std::shared_ptr<void> requestEvent);
  void RunQuery(CTuidConfidentialMap* request);

  CTuidConfidentialMap* m_pCurrentResult = nullptr;  // counted
  std::map<std::uint64_t, CTuidConfidentialMap*> m_cache;  // counted entries
  std::uint64_t m_nColumnReference = 0;
  CDBVSimilarityColumn* m_pColumn = nullptr;  // counted
  std::uint32_t m_nAnalysed = 0;
  std::uint32_t m_nGeneration = 0;
  CRequestStack m_requests;
  std::shared_ptr<void> m_requestEvent;
  CRequestStack m_results;
  std::shared_ptr<void> m_resultEvent;
  std::atomic<LONG> m_bRunning{1};
  HANDLE m_hSearchThread = nullptr;
  IDBVSimilaritySource* m_pSource;
  AsyncWorking::IProgressElement* m_pSimilarityProgress = nullptr;
  ESimilarityState m_eChoice = eNoSimilarity;
  std::atomic<std::uint32_t> m_nQueries{0};
  // The list shows the current result's outcome (GUI thread writes it at
  // the end of a sort; cleared when the current result changes).
  std::atomic<bool> m_bAnswerShown{false};
  // Inside the sort hand-over: whether only the reference is handed over.
  int m_nShowOnlyReference = -1;
};

class CDBVCoreKavrelSort::CTuidConfidentialMap {
 public:
  CTuidConfidentialMap(std::uint64_t reference, std::uint32_t generation, int maximum = kMaximumAnswers)
      : m_nReference(reference), m_nGeneration(generation), m_nMaximum(maximum) {}
  LONG AddRef() { return ++m_nRefCount; }
  LONG Release() {
    const LONG count = --m_nRefCount;
    if (count == 0) delete this;
    return count;
  }

  const std::uint64_t m_nReference;
  std::unordered_map<std::uint64_t, float> m_scores;
  std::atomic<bool> m_bDone{false};
  std::atomic<bool> m_bWanted{true};
  std::atomic<bool> m_bReady{false};
  std::atomic<bool> m_bSucceeded{false};
  std::atomic<bool> m_bApplied{false};  // its scores were given to the items
  const std::uint32_t m_nGeneration;
  const int m_nMaximum;

 private:
  ~CTuidConfidentialMap() = default;
  std::atomic<LONG> m_nRefCount{1};
};
