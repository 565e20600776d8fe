// The similarity-sorted library view over a library in a private server:
// the order by the scores of an injected analysis service, the answers
// kept per reference, the progress element, and the view without the
// service.
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "views/core/DBVCoreKavrel.h"
#include "views/core/FTFVCoreBrowseInfo.h"
#include "views/tests/DBVCoreTestSupport.h"

namespace {

using namespace dbvcore_test;
using views_test::PumpUntil;

// The analysis service: answers per reference, each held back while its
// reference is gated.
class FakeSimilarity : public IDBVSimilaritySource {
 public:
  bool FindSimilar(std::uint64_t reference, int maxCount, Answers& out) override {
    ++calls;
    std::unique_lock<std::mutex> hold(m_mutex);
    running = reference;
    m_changed.wait(hold, [&] { return m_gated.count(reference) == 0; });
    EXPECT_EQ(maxCount, 10000);
    auto found = answers.find(reference);
    if (found == answers.end()) return false;
    out = found->second;
    return true;
  }
  bool AnalyseFile(CFVFileItem*, std::uint64_t&) override { return false; }
  void Gate(std::uint64_t reference) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_gated.insert(reference);
  }
  void Open(std::uint64_t reference) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_gated.erase(reference);
    m_changed.notify_all();
  }
  void OpenAll() {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_gated.clear();
    m_changed.notify_all();
  }

  std::map<std::uint64_t, Answers> answers;  // set before the first query
  std::atomic<int> calls{0};
  std::atomic<std::uint64_t> running{0};

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::set<std::uint64_t> m_gated;
};

constexpr int kRecords = 150;

class DBVCoreKavrelTest : public LibraryFixture {
 protected:
  void SetUp() override {
    LibraryFixture::SetUp();
    WriteRecords(writer, MakeRecords(0, kRecords));
    MarkAudioTypes();
  }
  void TearDown() override {
    similarity.OpenAll();
    core.reset();
    LibraryFixture::TearDown();
  }
  void MakeCore(IDBVSimilaritySource* source) {
    core = std::make_unique<CDBVCoreKavrelSort>(reader, relay.Get(), source);
    core->SetProgressManager(&progress);
    core->AttachContentView(&view);
    core->SetSortColumn(1, false);
    ASSERT_TRUE(Idle());
    for (CFTFVItem* row : view.rows) {
      auto* item = static_cast<CFVFileItem*>(row);
      std::uint64_t id = 0;
      if (item->GetTitleId(id)) analysed.push_back(item);
    }
    ASSERT_GT(analysed.size(), 30u);
  }
  bool Idle() { return PumpUntil([&] { return core->IsIdle(); }, 60000); }
  bool Reached(CDBVCoreKavrelSort::ESimilarityState state) {
    return PumpUntil([&] { return core->IsIdle() && core->GetSimilarityState() == state; }, 60000);
  }
  static std::uint64_t Tuid(CFVFileItem* item) {
    std::uint64_t id = 0;
    item->GetTitleId(id);
    return id;
  }
  // Answers for the reference: ten analysed titles with falling scores
  // (given in a shuffled order) and a title the view does not have.
  std::vector<CFVFileItem*> Answer(CFVFileItem* reference, size_t from) {
    std::vector<CFVFileItem*> expected;
    IDBVSimilaritySource::Answers list;
    for (size_t i = 0; i < 10; ++i) {
      CFVFileItem* item = analysed[from + (i * 7) % 10];
      expected.push_back(item);
    }
    for (size_t i = 0; i < expected.size(); ++i) list.emplace_back(Tuid(expected[i]), 0.95f - 0.05f * i);
    std::swap(list[2], list[7]);
    list.emplace_back(0x7FFFFFFFull, 0.99f);
    list.emplace_back(Tuid(reference), 1.0f);
    similarity.answers[Tuid(reference)] = list;
    return expected;
  }
  void ExpectSortedBy(CFVFileItem* reference, const std::vector<CFVFileItem*>& answered) {
    ASSERT_EQ(view.rows.size(), static_cast<size_t>(core->GetItemCount()));
    EXPECT_EQ(view.rows[0], reference);
    for (size_t i = 0; i < answered.size(); ++i) EXPECT_EQ(view.rows[i + 1], answered[i]) << "row " << i + 1;
    // The titles without a score: analysed ones first.
    bool unanalysedSeen = false;
    for (size_t i = answered.size() + 1; i < view.rows.size(); ++i) {
      auto* item = static_cast<CFVFileItem*>(view.rows[i]);
      EXPECT_EQ(item->GetSimilarity(), -1.0f) << "row " << i;
      const bool isAnalysed = Tuid(item) != 0;
      if (!isAnalysed) unanalysedSeen = true;
      EXPECT_FALSE(isAnalysed && unanalysedSeen) << "an analysed title after an unanalysed one at row " << i;
    }
  }

  FakeSimilarity similarity;
  ListView view;
  RecordingProgress progress;
  std::unique_ptr<CDBVCoreKavrelSort> core;
  std::vector<CFVFileItem*> analysed;
};

TEST_F(DBVCoreKavrelTest, SortsByTheScoresOnceTheAnswerArrives) {
  MakeCore(&similarity);
  int expectedAnalysed = 0;
  for (int i = 0; i < kRecords; ++i) expectedAnalysed += (i % 3 == 0 && i % 5 != 4) ? 1 : 0;
  EXPECT_EQ(core->GetAnalysedCount(), static_cast<std::uint32_t>(expectedAnalysed));

  CFVFileItem* reference = analysed[5];
  const std::vector<CFVFileItem*> answered = Answer(reference, 10);
  similarity.Gate(Tuid(reference));
  const int addedBefore = progress.added;
  core->SortBySimilarity(reference);
  ASSERT_TRUE(PumpUntil([&] { return core->IsIdle() && similarity.running.load() == Tuid(reference); }, 60000));
  // While the answer is awaited only the reference is shown.
  EXPECT_EQ(core->GetSimilarityState(), CDBVCoreKavrelSort::eSearching);
  EXPECT_EQ(view.rows, (std::vector<CFTFVItem*>{reference}));
  EXPECT_EQ(progress.added, addedBefore + 1);
  EXPECT_EQ(progress.removed, addedBefore);

  similarity.Open(Tuid(reference));
  ASSERT_TRUE(Reached(CDBVCoreKavrelSort::eSorted));
  ExpectSortedBy(reference, answered);
  EXPECT_EQ(similarity.calls.load(), 1);
  EXPECT_TRUE(core->IsCached(Tuid(reference)));
  EXPECT_EQ(progress.removed, progress.added);
  EXPECT_EQ(core->GetColumnReference(), Tuid(reference));
  EXPECT_EQ(view.current, reference);
  EXPECT_TRUE(core->GoToReference());

  // A stored browse state brings its reference back to the column.
  auto* info = new CFTFVCoreBrowseInfo(nullptr, 2972, 0, nullptr);
  ASSERT_TRUE(core->StoreBrowseInfo(info));
  core->ClearReference();
  EXPECT_EQ(core->GetColumnReference(), 0u);
  core->RestoreBrowseInfo(info);
  info->Release();
  EXPECT_EQ(core->GetColumnReference(), Tuid(reference));
  ASSERT_TRUE(Idle());
}

TEST_F(DBVCoreKavrelTest, AnAnswerIsTakenFromTheCacheWhenItsReferenceComesBack) {
  MakeCore(&similarity);
  CFVFileItem* first = analysed[3];
  CFVFileItem* second = analysed[20];
  const std::vector<CFVFileItem*> firstAnswer = Answer(first, 8);
  const std::vector<CFVFileItem*> secondAnswer = Answer(second, 22);
  core->SortBySimilarity(first);
  ASSERT_TRUE(Reached(CDBVCoreKavrelSort::eSorted));
  ExpectSortedBy(first, firstAnswer);

  // Another column, then the similarity column again: its reference is
  // still the first title, whose answer is kept.
  core->SetSortColumn(1, false);
  ASSERT_TRUE(Reached(CDBVCoreKavrelSort::eNoSimilarity));
  core->SortByColumn(39);
  ASSERT_TRUE(Reached(CDBVCoreKavrelSort::eSorted));
  ExpectSortedBy(first, firstAnswer);
  EXPECT_EQ(similarity.calls.load(), 1);

  core->SortBySimilarity(second);
  ASSERT_TRUE(PumpUntil([&] { return core->IsIdle() && core->IsCached(Tuid(second)); }, 60000));
  ASSERT_TRUE(Reached(CDBVCoreKavrelSort::eSorted));
  ExpectSortedBy(second, secondAnswer);
  EXPECT_EQ(similarity.calls.load(), 2);
  core->SortBySimilarity(first);
  ASSERT_TRUE(Reached(CDBVCoreKavrelSort::eSorted));
  ExpectSortedBy(first, firstAnswer);
  EXPECT_EQ(similarity.calls.load(), 2);
  EXPECT_EQ(core->GetCacheSize(), 2u);
}

TEST_F(DBVCoreKavrelTest, OnlyAFinishedAnswerIsKeptNotTheOneStillSearched) {
  MakeCore(&similarity);
  CFVFileItem* first = analysed[1];
  CFVFileItem* second = analysed[2];
  Answer(first, 4);
  const std::vector<CFVFileItem*> secondAnswer = Answer(second, 16);
  similarity.Gate(Tuid(first));
  similarity.Gate(Tuid(second));
  core->SortBySimilarity(first);
  ASSERT_TRUE(PumpUntil([&] { return core->IsIdle() && similarity.running.load() == Tuid(first); }, 60000));
  // The reference changes while the first answer is searched.
  core->SortBySimilarity(second);
  ASSERT_TRUE(Idle());
  similarity.Open(Tuid(first));
  ASSERT_TRUE(PumpUntil([&] { return core->IsCached(Tuid(first)) && similarity.running.load() == Tuid(second); },
                        60000));
  ASSERT_TRUE(Idle());
  // The second answer is not there yet: nothing may stand for it.
  EXPECT_FALSE(core->IsCached(Tuid(second)));
  EXPECT_EQ(core->GetSimilarityState(), CDBVCoreKavrelSort::eSearching);
  similarity.Open(Tuid(second));
  ASSERT_TRUE(Reached(CDBVCoreKavrelSort::eSorted));
  EXPECT_TRUE(core->IsCached(Tuid(second)));
  ExpectSortedBy(second, secondAnswer);
  EXPECT_EQ(similarity.calls.load(), 2);
}

TEST_F(DBVCoreKavrelTest, AFileThatLosesItsAnalysisAsksForANewAnswer) {
  MakeCore(&similarity);
  CFVFileItem* reference = analysed[6];
  std::vector<CFVFileItem*> answered = Answer(reference, 12);
  core->SortBySimilarity(reference);
  ASSERT_TRUE(Reached(CDBVCoreKavrelSort::eSorted));
  const std::uint32_t analysedBefore = core->GetAnalysedCount();
  EXPECT_EQ(core->GetAnalysisGeneration(), 0u);

  // Another connection drops the analysis of the best answer.
  CFVFileItem* lost = answered.front();
  int id = 0;
  ASSERT_TRUE(lost->GetId(id));
  sonvera::dbtest::Execute(db, "UPDATE T_StreamInfo SET C_StreamFlags = 0 WHERE C_RefFileID = " + std::to_string(id));
  sonvera::dbtest::Execute(db, "UPDATE T_Files SET C_UsageCounter = 1 WHERE C_FileID = " + std::to_string(id));
  ASSERT_TRUE(DispatchUntil([&] { return core->IsIdle() && core->GetAnalysisGeneration() == 1u; }, 60000));
  ASSERT_TRUE(Reached(CDBVCoreKavrelSort::eSorted));
  EXPECT_EQ(similarity.calls.load(), 2);
  EXPECT_EQ(core->GetAnalysedCount(), analysedBefore - 1);
  EXPECT_EQ(Tuid(lost), 0u);
  answered.erase(answered.begin());
  ExpectSortedBy(reference, answered);
}

TEST_F(DBVCoreKavrelTest, WithoutTheAnalysisServiceTheSortSaysSoAndShowsEveryTitle) {
  MakeCore(nullptr);
  CFVFileItem* reference = analysed[0];
  core->SortBySimilarity(reference);
  ASSERT_TRUE(Reached(CDBVCoreKavrelSort::eUnavailable));
  ExpectSortedBy(reference, {});
  EXPECT_FALSE(core->IsCached(Tuid(reference)));
  EXPECT_EQ(progress.removed, progress.added);

  // A title without analysis cannot become the reference.
  CFVFileItem* unanalysed = nullptr;
  for (CFTFVItem* row : view.rows)
    if (Tuid(static_cast<CFVFileItem*>(row)) == 0) unanalysed = static_cast<CFVFileItem*>(row);
  ASSERT_NE(unanalysed, nullptr);
  core->SortBySimilarity(unanalysed);
  EXPECT_EQ(core->GetSimilarityState(), CDBVCoreKavrelSort::eNotAnalysed);
  EXPECT_EQ(core->GetColumnReference(), Tuid(reference));
  // Without a chosen title nothing happens either.
  view.current = nullptr;
  core->SortBySimilarity(nullptr);
  EXPECT_EQ(core->GetSimilarityState(), CDBVCoreKavrelSort::eNoTitle);

  core->ClearReference();
  EXPECT_EQ(core->GetColumnReference(), 0u);
  EXPECT_FALSE(core->GoToReference());
}

}  // namespace
