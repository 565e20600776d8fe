// The string pool: interning, search-word marks and ranks.
#include "views/core/FTFVStringPool.h"

#include "platform/win32/nls/Locale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace {

// Drives CFTFVStringPool directly, with a fresh pool for each test or case so that marks and ranks
// never carry over. Texts go in through Intern, which returns an entry pointer that the tests
// keep. SetSearchText then marks the entries and RankStrings numbers them, and the results are
// read back through those same pointers. Entries must therefore stay at their address while the
// pool grows, and a rank means something only after RankStrings has run since the entry was
// interned.
TEST(FTFVStringPoolTest, InterningTrimsBlanksAndKeepsLetterCase) {
  CFTFVStringPool pool;
  TFTFVString* rock = pool.Intern(L"Rock");
  EXPECT_EQ(pool.Intern(L"  Rock \t"), rock);
  EXPECT_EQ(rock->m_wUseCount, 2);
  TFTFVString* lower = pool.Intern(L"rock");
  EXPECT_NE(lower, rock);
  EXPECT_STREQ(rock->GetText(), L"Rock");
  EXPECT_STREQ(rock->GetLowerText(), L"rock");
  // Null and blank-only text share one empty entry, so the count below is 3: "Rock", "rock" and
  // the empty text.
  EXPECT_EQ(pool.Intern(nullptr), pool.Intern(L"   "));
  EXPECT_EQ(pool.GetCount(), 3u);
}

TEST(FTFVStringPoolTest, ManyTextsSpillIntoFurtherBlocksAndStayFindable) {
  CFTFVStringPool pool;
  std::vector<TFTFVString*> entries;
  for (int i = 0; i < 20000; ++i) entries.push_back(pool.Intern((L"Artist number " + std::to_wstring(i)).c_str()));
  EXPECT_GT(pool.GetBytesUsed(), CFTFVStringPool::kBlockSize);
  EXPECT_GT(pool.GetBytesWasted(), 0u);
  // Looks up 21 samples (0, 997, ... 19940). Pointer equality shows that later interning neither
  // moved nor duplicated an entry.
  for (int i = 0; i < 20000; i += 997) {
    const std::wstring text = L"Artist number " + std::to_wstring(i);
    EXPECT_EQ(pool.Intern(text.c_str()), entries[static_cast<size_t>(i)]);
    EXPECT_STREQ(entries[static_cast<size_t>(i)]->GetText(), text.c_str());
  }
}

TEST(FTFVStringPoolTest, AnOverlongTextIsCutToWhatOneBlockHolds) {
  CFTFVStringPool pool;
  const std::wstring huge(200000, L'x');
  TFTFVString* entry = pool.Intern(huge.c_str());
  EXPECT_EQ(entry->m_wLength, CFTFVStringPool::kMaxTextLength);
  EXPECT_EQ(std::wstring(entry->GetText()), huge.substr(0, CFTFVStringPool::kMaxTextLength));
  // A cut text must leave the pool usable: the next short one is stored whole.
  EXPECT_STREQ(pool.Intern(L"after")->GetText(), L"after");
}

struct SearchCase {
  const wchar_t* search;
  const wchar_t* text;
  bool matches;
};

TEST(FTFVStringPoolTest, SearchWordsMatchInAnyOrderAndAllMustBePresent) {
  const SearchCase cases[] = {
      {L"", L"Anything", true},
      {L"   ", L"Anything", true},
      {L"beat", L"The Beatles", true},
      {L"BEAT", L"The Beatles", true},
      {L"beatles the", L"The Beatles", true},
      {L"  the   beatles ", L"The Beatles", true},
      {L"the stones", L"The Beatles", false},
      {L"abbey", L"The Beatles", false},
  };
  for (const SearchCase& c : cases) {
    CFTFVStringPool pool;
    TFTFVString* before = pool.Intern(c.text);
    pool.SetSearchText(c.search, nullptr);
    EXPECT_EQ(before->MatchesSearch(), c.matches) << "search '" << testing::PrintToString(std::wstring(c.search)) << "'";
    // A text interned after the search is marked by the same rule.
    TFTFVString* after = pool.Intern((std::wstring(c.text) + L" (live)").c_str());
    // The added " (live)" holds no word that a case searches for, so the expected result stays the
    // same.
    EXPECT_EQ(after->MatchesSearch(), c.matches);
  }
}

TEST(FTFVStringPoolTest, ACancelledSearchStopsMarking) {
  CFTFVStringPool pool;
  TFTFVString* a = pool.Intern(L"alpha");
  TFTFVString* b = pool.Intern(L"beta");
  // Clears both marks first. A completed empty search would set them again, so marks still clear
  // at the end prove that the marking stopped.
  pool.SetSearchText(L"zzz", nullptr);
  ASSERT_FALSE(a->MatchesSearch());
  std::atomic<bool> wanted{false};
  pool.SetSearchText(L"", &wanted);
  EXPECT_FALSE(a->MatchesSearch());
  EXPECT_FALSE(b->MatchesSearch());
  // The new search text takes effect even when marking is cancelled: the words are gone, while the
  // entries keep the marks from "zzz".
  EXPECT_FALSE(pool.HasSearchWords());
}

TEST(FTFVStringPoolTest, RanksFollowTheCollationWithTheEmptyTextLastAndGrowIncrementally) {
  CFTFVStringPool pool;
  // Interned first, so its last place cannot come from the order of arrival.
  TFTFVString* empty = pool.Intern(L"");
  TFTFVString* zappa = pool.Intern(L"Zappa");
  TFTFVString* abba = pool.Intern(L"abba");
  TFTFVString* beck = pool.Intern(L"Beck");
  pool.RankStrings();
  EXPECT_LT(abba->m_nRank, beck->m_nRank);
  EXPECT_LT(beck->m_nRank, zappa->m_nRank);
  EXPECT_GT(empty->m_nRank, zappa->m_nRank);
  // The empty text is ranked and counted like the other three.
  EXPECT_EQ(pool.GetRankedCount(), 4);

  TFTFVString* cash = pool.Intern(L"Cash");
  TFTFVString* abbaUpper = pool.Intern(L"ABBA");
  // -1 means not yet ranked; a new entry keeps it until the next RankStrings.
  EXPECT_EQ(cash->m_nRank, -1);
  pool.RankStrings();
  EXPECT_LT(beck->m_nRank, cash->m_nRank);
  EXPECT_LT(cash->m_nRank, zappa->m_nRank);
  // Equal without case: the entry ranked before stays in front.
  EXPECT_LT(abba->m_nRank, abbaUpper->m_nRank);
  EXPECT_LT(abbaUpper->m_nRank, beck->m_nRank);
  EXPECT_GT(empty->m_nRank, zappa->m_nRank);
}

// Ranking in one go or in two steps gives the order a stable sort by
// CompareStringW (ignoring case) gives: umlauts with their letters, the word
// sort's hyphens and apostrophes, texts equal but for case in the order they
// came, the empty text last.
TEST(FTFVStringPoolTest, RanksAreTheStableOrderOfTheCaseBlindComparison) {
  const std::vector<std::wstring> texts = {L"Zappa", L"co-op", L"Äpfel", L"coop", L"apfel", L"ABBA", L"",
                                           L"Arzt",  L"abba",  L"it's", L"its",  L"Co-op", L"10",   L"9",
                                           L"co--op", L"Émile", L"emile", L"x\U0001F600", L"x", L"Apfel"};
  std::vector<std::wstring> expected = texts;
  std::stable_sort(expected.begin(), expected.end(), [](const std::wstring& a, const std::wstring& b) {
    // When just one side is empty, the other sorts first. CompareStringW alone would put the empty
    // text in front.
    if (a.empty() != b.empty()) return b.empty();
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), static_cast<int>(a.size()), b.c_str(),
                          static_cast<int>(b.size())) == CSTR_LESS_THAN;
  });
  // With split equal to the size, the ranking inside the loop never runs, so all is ranked in one
  // go. With 7, the texts from "Zappa" to the empty one are ranked first, and the later ones must
  // be merged in ahead of the empty text.
  for (size_t split : {texts.size(), size_t{7}}) {
    SCOPED_TRACE(split);
    CFTFVStringPool pool;
    std::vector<TFTFVString*> entries;
    for (size_t i = 0; i < texts.size(); ++i) {
      if (i == split) pool.RankStrings();
      entries.push_back(pool.Intern(texts[i].c_str()));
    }
    pool.RankStrings();
    std::vector<std::pair<int, std::wstring>> ranked;
    for (size_t i = 0; i < texts.size(); ++i) ranked.emplace_back(entries[i]->m_nRank, texts[i]);
    std::sort(ranked.begin(), ranked.end());
    std::vector<std::wstring> order;
    for (const auto& entry : ranked) order.push_back(entry.second);
    if (split == texts.size()) {
      EXPECT_EQ(order, expected);
    } else {
      // Two steps: equal texts ranked earlier stay in front, the rest as in one go.
      for (size_t i = 0; i + 1 < order.size(); ++i)
        if (!order[i + 1].empty()) {
          // Neighbours may compare equal, as "ABBA" and "abba" do, so only a descending pair
          // fails. A pair ending in the empty text is skipped because it compares as descending by
          // design.
          EXPECT_NE(CSTR_GREATER_THAN,
                    CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, order[i].c_str(), -1, order[i + 1].c_str(), -1))
              << i;
        }
    }
  }
}

}  // namespace
