/*
 * Checks the case helpers for wide text on German, Greek, Cyrillic and Deseret letters as well as
 * ASCII. Lowering is the measure for the rest: comparing two texts without regard to case must
 * give the same result as comparing their lowered copies. Most tests run a table of cases through
 * one helper and then repeat each case in another form, such as with swapped arguments or through
 * Lower. Case is mapped letter by letter, so ß is not widened to ss and accents still count.
 */
#include "foundation/TextCase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using sonvera::text::CompareNoCase;
using sonvera::text::EndsWithNoCase;
using sonvera::text::EqualsNoCase;
using sonvera::text::FindNoCase;
using sonvera::text::Lower;
using sonvera::text::StartsWithNoCase;
using sonvera::text::Upper;

// Compare functions promise just the sign of their result, so values are reduced to -1, 0 or 1
// before they are compared.
int Sign(int value) { return (value > 0) - (value < 0); }

TEST(TextCase, LowerMapsEveryScriptNotOnlyAscii) {
  EXPECT_EQ(Lower(L"ÄÖÜ Straße ÉCOLE ΣΟΦΙΑ Жук"), L"äöü straße école σοφια жук");
  EXPECT_EQ(Lower(std::wstring(L"MiXeD.MP3")), L"mixed.mp3");
  // The cast gives the null its pointer type; a null pointer counts as an empty text.
  EXPECT_EQ(Lower(static_cast<const wchar_t*>(nullptr)), L"");
  EXPECT_EQ(Lower(L""), L"");
}

// An empty part begins and ends any text but equals only an empty one. A part longer than the
// text, as abc against ab, must simply give false. Ärger and Arger differ because case alone is
// ignored.
TEST(TextCase, ComparisonsIgnoreCaseAndKeepLengths) {
  struct Case {
    const wchar_t* text;
    const wchar_t* part;
    bool equals, starts, ends;
  } cases[] = {
      {L"Öl", L"öL", true, true, true},
      {L"Über Alles", L"über", false, true, false},
      {L"Lied.FLAC", L".flac", false, false, true},
      {L"ab", L"abc", false, false, false},
      {L"abc", L"", false, true, true},
      {L"Ärger", L"Arger", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text " << c.text << ", part " << c.part);
    EXPECT_EQ(EqualsNoCase(c.text, c.part), c.equals);
    EXPECT_EQ(StartsWithNoCase(c.text, c.part), c.starts);
    EXPECT_EQ(EndsWithNoCase(c.text, c.part), c.ends);
  }
}

TEST(TextCase, CompareNoCaseOrdersAsTheLoweredTexts) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    int sign;
  } cases[] = {
      {L"abc", L"ABC", 0},
      {L"abc", L"ABD", -1},
      {L"Zebra", L"apfel", 1},
      {L"Äpfel", L"äPFEL", 0},
      {L"Öl", L"ol", 1},        // ö (U+00F6) after o
      {L"über", L"Ubera", 1},
      {L"ab", L"ABC", -1},      // a text before the longer ones it begins
      {L"ABC", L"ab", 1},
      {L"", L"", 0},
      {L"", L"a", -1},
      {L"_a", L"A", -1},        // folded to lower case: '_' before the letters
      {L"STRASSE", L"straße", -1},
      {L"\u1E9E", L"ß", 0},     // capital sharp s lowers to ß
      {L"Σοφία", L"ΣΟΦΊΑ", 0},
      {L"Жук", L"жуК", 0},
      {L"Жук", L"Жуки", -1},
      {L"\U00010400x", L"\U00010428X", 0},  // Deseret, outside the first plane
      {L"\U00010400", L"\U00010401", -1},
      {L"x\U0001F600", L"X\U0001F601", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "a " << c.a << ", b " << c.b);
    EXPECT_EQ(Sign(CompareNoCase(c.a, c.b)), c.sign);
    // Swapping the arguments must flip the sign, which sorting relies on. For STRASSE and straße
    // the fifth letters decide: s comes before ß, so the results are -1 and then 1.
    EXPECT_EQ(Sign(CompareNoCase(c.b, c.a)), -c.sign);
    EXPECT_EQ(Sign(Lower(c.a).compare(Lower(c.b))), c.sign);
    EXPECT_EQ(EqualsNoCase(c.a, c.b), c.sign == 0);
  }
}

TEST(TextCase, CompareNoCaseSortsAWordListAsLoweredCopiesDo) {
  const std::vector<std::wstring> words = {
      L"Ärger", L"arger", L"Zoo", L"zoo", L"Öl", L"OL", L"oliven", L"Über", L"uber", L"Straße", L"STRASSE",
      L"straßen", L"", L"a", L"A", L"_x", L"[x", L"École", L"ecole", L"ΣΟΦΙΑ", L"σοφια", L"Жук", L"жу",
      L"1984", L"\u00FF", L"\u0178", L"\U00010400", L"\U00010428z"};
  // Compares every word with every other and with itself, so equal pairs and both argument orders
  // are covered.
  for (const std::wstring& a : words)
    for (const std::wstring& b : words) {
      SCOPED_TRACE(testing::Message() << "a " << a << ", b " << b);
      ASSERT_EQ(Sign(CompareNoCase(a, b)), Sign(Lower(a).compare(Lower(b))));
    }
  // The list holds words that differ only in case, such as Zoo and zoo. A stable sort keeps those
  // in their given order, so the two results can be compared exactly; with an ordinary sort they
  // could differ although both comparisons agree.
  std::vector<std::wstring> byHelper = words, byCopies = words;
  std::stable_sort(byHelper.begin(), byHelper.end(),
                   [](const std::wstring& a, const std::wstring& b) { return CompareNoCase(a, b) < 0; });
  std::stable_sort(byCopies.begin(), byCopies.end(),
                   [](const std::wstring& a, const std::wstring& b) { return Lower(a) < Lower(b); });
  EXPECT_EQ(byHelper, byCopies);
}

// The inverse holds for letters with a one-letter partner; ß stays as it is in both directions.
// Each case also checks that a detour through the other case loses nothing: école gives ÉCOLE, and
// lowering first and then raising gives ÉCOLE again.
TEST(TextCase, UpperIsTheInverseOfLower) {
  struct Case {
    const wchar_t* text;
    const wchar_t* upper;
  } cases[] = {
      {L"straße", L"STRAßE"},  // no one-letter capital: ß stays
      {L"äöü", L"ÄÖÜ"},
      {L"ÄöÜ", L"ÄÖÜ"},
      {L"école", L"ÉCOLE"},
      {L"σοφία", L"ΣΟΦΊΑ"},
      {L"жук", L"ЖУК"},
      {L"\U00010428", L"\U00010400"},
      {L"mix.mp3", L"MIX.MP3"},
      {L"_1 [x]", L"_1 [X]"},
      {L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text " << c.text);
    const std::wstring upper = Upper(c.text);
    EXPECT_EQ(upper, c.upper);
    EXPECT_EQ(Lower(upper), Lower(c.text));
    EXPECT_EQ(Upper(Lower(c.text)), upper);
    EXPECT_TRUE(EqualsNoCase(upper, c.text));
  }
  EXPECT_EQ(Upper(static_cast<const wchar_t*>(nullptr)), L"");
  EXPECT_EQ(sonvera::text::UpperChar(L'ä'), L'Ä');
  EXPECT_EQ(sonvera::text::LowerChar(L'Ü'), L'ü');
}

// The result is a position in the whole text, not one counted from start: in GRÜN grün a search
// from 1 skips the match at 0 and gives 5. An empty part is found at start itself as long as start
// is not past the end, so in abc 3 still matches and 4 gives npos.
TEST(TextCase, FindNoCaseFindsEveryCaseOfThePart) {
  struct Case {
    const wchar_t* text;
    const wchar_t* part;
    size_t start;
    size_t at;
  } cases[] = {
      {L"Hallo Welt", L"WELT", 0, 6},
      {L"GRÜN grün", L"grün", 0, 0},
      {L"GRÜN grün", L"grün", 1, 5},
      {L"Straße", L"SSE", 0, std::wstring::npos},
      {L"abc", L"", 2, 2},
      {L"abc", L"", 3, 3},
      {L"abc", L"", 4, std::wstring::npos},
      {L"ab", L"abc", 0, std::wstring::npos},
      {L"x\U00010400y", L"\U00010428Y", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text " << c.text << ", part " << c.part << ", from " << c.start);
    EXPECT_EQ(FindNoCase(c.text, c.part, c.start), c.at);
  }
}

}  // namespace
