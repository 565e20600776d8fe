/*
 * Checks how delimiter runs are cut out of music file names, weighted, edited as a list and
 * compared between names. A name goes through Parsed into a CMusicTagDelimiters list, and Texts
 * turns that into plain strings that compare in one step. Parsing also depends on the global
 * g_szNonCommonDelimiters, which NonCommon sets for one scope. The last tests analyse whole lists
 * of names and extract bracket tokens.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "media/MusicTagDelimiters.h"

namespace {

// Fills the global set for one scope and empties it on exit, even when an ASSERT returns early, so
// later tests parse with an empty set.
struct NonCommon {
  explicit NonCommon(const wchar_t* set) { std::wcsncpy(g_szNonCommonDelimiters, set, 255); }
  ~NonCommon() { g_szNonCommonDelimiters[0] = 0; }
};

// Null text is turned into an empty string, so a null entry and an empty one look the same in
// these comparisons.
std::vector<std::wstring> Texts(const CMusicTagDelimiters& list) {
  std::vector<std::wstring> texts;
  for (int i = 0; i < list.GetCount(); ++i) texts.emplace_back(list[i].GetText() ? list[i].GetText() : L"");
  return texts;
}

CMusicTagDelimiters Parsed(const wchar_t* name) {
  CMusicTagDelimiters list;
  list.Parse(name);
  return list;
}

}  // namespace

TEST(MusicTagDelimiters, Weights) {
  struct Case {
    const wchar_t* text;
    BYTE underscore;
    DWORD weight;
    int length;
  } cases[] = {{L" - ", 1, 12, 3}, {L"_", 1, 4, 1}, {L"_", 0, 1, 1}, {L". ", 1, 4, 2},
               {L"(", 1, 2, 1},    {L")", 1, 1, 1}, {L"", 1, 1, 0},  {L"--", 1, 6, 2}};
  for (const Case& c : cases) {
    CMusicTagDelimiter d(c.text, c.underscore);
    EXPECT_EQ(d.GetWeight(), c.weight) << c.weight;
    EXPECT_EQ(d.GetLength(), c.length);
  }
  CMusicTagDelimiter none(nullptr, 1);
  EXPECT_EQ(none.GetText(), nullptr);
  CMusicTagDelimiter d(L"_", 1);
  d.SetFieldId(3);
  d.SetIgnored(true);
  CMusicTagDelimiter copy(d);
  EXPECT_EQ(copy.GetWeight(), 4u);
  EXPECT_EQ(copy.GetFieldId(), 3);
  EXPECT_TRUE(copy.IsIgnored());
  // Different pointers show that the copy holds its own text buffer.
  EXPECT_NE(copy.GetText(), d.GetText());
}

TEST(MusicTagDelimiters, ParseNames) {
  CMusicTagDelimiters a = Parsed(L"Artist - Title");
  ASSERT_EQ(Texts(a), (std::vector<std::wstring>{L" - "}));
  EXPECT_EQ(a[0].GetWeight(), 12u);
  EXPECT_EQ(a[0].GetUnderscoreFlag(), 1);
  // A lone underscore between letters gets flag 0 and weighs 1, less than the hyphen's 3. Doubled,
  // as in the next name, it gets flag 1.
  CMusicTagDelimiters b = Parsed(L"Artist_Name-Title");
  ASSERT_EQ(Texts(b), (std::vector<std::wstring>{L"_", L"-"}));
  EXPECT_EQ(b[0].GetWeight(), 1u);
  EXPECT_EQ(b[1].GetWeight(), 3u);
  EXPECT_EQ(b[0].GetUnderscoreFlag(), 0);
  CMusicTagDelimiters doubled = Parsed(L"Artist__Title_x");
  ASSERT_EQ(Texts(doubled), (std::vector<std::wstring>{L"__", L"_"}));
  EXPECT_EQ(doubled[0].GetUnderscoreFlag(), 1);
  CMusicTagDelimiters trailing = Parsed(L"(01) Song.");
  EXPECT_EQ(Texts(trailing), (std::vector<std::wstring>{L"(", L") ", L"."}));
  CMusicTagDelimiters empty;
  empty.Parse(nullptr);
  empty.Parse(L"");
  EXPECT_EQ(empty.GetCount(), 0);
}

TEST(MusicTagDelimiters, NonCommonCharactersSplitRuns) {
  NonCommon set(L".");
  // The dot is in the set, so the run ". - " is cut there and just " - " remains.
  EXPECT_EQ(Texts(Parsed(L"A. - B")), (std::vector<std::wstring>{L" - "}));
  // A non-common character beside an underscore makes it separating.
  CMusicTagDelimiters u = Parsed(L"A._B");
  ASSERT_EQ(u.GetCount(), 1);
  EXPECT_EQ(u[0].GetUnderscoreFlag(), 0);
}

TEST(MusicTagDelimiters, ListOperations) {
  CMusicTagDelimiters list;
  CMusicTagDelimiter& first = list.Append(L"-");
  EXPECT_EQ(first.GetUnderscoreFlag(), 1);
  // An appended item takes its flag from the list: 1 in a fresh one, 0 in one parsed from a name
  // with a lone underscore.
  CMusicTagDelimiters underscored = Parsed(L"a_b");
  EXPECT_EQ(underscored.Append(L"_").GetUnderscoreFlag(), 0);
  // Asking for index 3 of a one-item list fills indexes 1 to 3 with blank entries.
  CMusicTagDelimiter& grown = list.GetAt(3);
  EXPECT_EQ(list.GetCount(), 4);
  EXPECT_EQ(grown.GetText(), nullptr);
  EXPECT_EQ(grown.GetFieldId(), -1);
  list.InsertAt(1, CMusicTagDelimiter(L"+", 1));
  list.InsertAt(99, CMusicTagDelimiter(L"!", 1));
  EXPECT_EQ(Texts(list), (std::vector<std::wstring>{L"-", L"+", L"", L"", L"", L"!"}));
  // The argument lives in the list being changed, so its text has to survive the shifting of the
  // items.
  list.InsertAt(0, list[1]);
  EXPECT_STREQ(list[0].GetText(), L"+");

  CMusicTagDelimiters five;
  for (const wchar_t* t : {L"a", L"b", L"c", L"d", L"e"}) five.Append(t);
  // Both bounds are exclusive: 0 and 3 remove indexes 1 and 2, which are b and c. An upper bound
  // past the end, such as 99 below, removes everything after the lower one.
  EXPECT_EQ(five.RemoveBetween(0, 3), 2);
  EXPECT_EQ(Texts(five), (std::vector<std::wstring>{L"a", L"d", L"e"}));
  EXPECT_EQ(five.RemoveBetween(2, 5), 0);  // nothing after the last
  EXPECT_EQ(five.RemoveBetween(0, 0), 0);
  EXPECT_EQ(five.RemoveBetween(0, 1), 0);
  EXPECT_EQ(five.RemoveBetween(0, 99), 2);
  EXPECT_EQ(Texts(five), (std::vector<std::wstring>{L"a"}));

  CMusicTagDelimiters assigned;
  list.SetFirstFieldId(2);
  list.GetAt(0).SetFieldId(5);
  assigned = list;
  EXPECT_EQ(assigned.GetFirstFieldId(), 2);
  EXPECT_EQ(assigned[0].GetFieldId(), 5);
  assigned.ClearFieldAssignments();
  EXPECT_EQ(assigned.GetFirstFieldId(), -1);
  EXPECT_EQ(assigned[0].GetFieldId(), -1);
  EXPECT_EQ(list[0].GetFieldId(), 5);
}

TEST(MusicTagDelimiters, FindCommon) {
  // A common chain keeps the order of both names. In the last case " - " and " . " appear in
  // opposite order, so just one can be kept.
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    std::vector<std::wstring> common;
  } cases[] = {
      {L"A - B (C)", L"D - E", {L" - "}},
      {L"01. A - B", L"02. C - D", {L". ", L" - "}},
      {L"A_B", L"C+D", {}},
      {L"A - B", L"", {}},
      {L"x - y . z", L"x . y - z", {L" - "}},  // the heavier chain wins
  };
  for (const Case& c : cases) {
    CMusicTagDelimiters a = Parsed(c.a), b = Parsed(c.b);
    CMusicTagDelimiters* out = nullptr;
    CMusicTagDelimiterMatcher::FindCommon(a, b, &out);
    ASSERT_NE(out, nullptr);
    // FindCommon hands over a list that the caller must delete, even when nothing matches and the
    // list is empty.
    std::unique_ptr<CMusicTagDelimiters> owned(out);
    EXPECT_EQ(Texts(*out), c.common) << std::wstring(c.a).size();
    EXPECT_EQ(out->GetFirstFieldId(), -1);
  }
  CMusicTagDelimiters a = Parsed(L"A - B (C)");
  a.GetAt(0).SetFieldId(7);
  CMusicTagDelimiters* same = nullptr;
  CMusicTagDelimiterMatcher::FindCommon(a, a, &same);
  std::unique_ptr<CMusicTagDelimiters> owned(same);
  EXPECT_EQ(Texts(*same), Texts(a));
  EXPECT_EQ((*same)[0].GetFieldId(), 7);
  CMusicTagDelimiters lower, upper;
  lower.Append(L"x");
  upper.Append(L"X");
  CMusicTagDelimiters* none = nullptr;
  CMusicTagDelimiterMatcher::FindCommon(lower, upper, &none);
  std::unique_ptr<CMusicTagDelimiters> ownedNone(none);
  EXPECT_EQ(none->GetCount(), 0);
}

TEST(MusicTagDelimiters, AnalyseNames) {
  CStringList names;
  names.AddTail(CString(L"Artist - Title"));
  names.AddTail(CString(L"Artist - Other Title (Live)"));
  names.AddTail(CString(L"Band - Song"));
  CString nonCommon, common, brackets;
  POSITION most = nullptr;
  // The brackets occur in one name of three and so count as non-common, while space and hyphen
  // occur in all three. The bracket result joins opener and closer with a backslash.
  AnalyseNameDelimiters(names, nonCommon, common, most, brackets);
  EXPECT_STREQ(static_cast<const wchar_t*>(common), L" -");
  EXPECT_STREQ(static_cast<const wchar_t*>(nonCommon), L"()");
  ASSERT_NE(most, nullptr);
  EXPECT_STREQ(static_cast<const wchar_t*>(names.GetAt(most)), L"Artist - Other Title (Live)");
  EXPECT_STREQ(static_cast<const wchar_t*>(brackets), L"(\\)");
}

TEST(MusicTagDelimiters, BracketsInEveryNameGiveNothing) {
  CStringList names;
  names.AddTail(CString(L"(1) A"));
  names.AddTail(CString(L"(2) B"));
  CString nonCommon, common, brackets;
  POSITION most = nullptr;
  AnalyseNameDelimiters(names, nonCommon, common, most, brackets);
  EXPECT_TRUE(brackets.IsEmpty());
  EXPECT_TRUE(nonCommon.IsEmpty());
  EXPECT_STREQ(static_cast<const wchar_t*>(common), L"() ");
  EXPECT_STREQ(static_cast<const wchar_t*>(names.GetAt(most)), L"(1) A");  // ties keep the earlier
  // An empty list resets most to null, although it still holds a position from the call before.
  CStringList empty;
  AnalyseNameDelimiters(empty, nonCommon, common, most, brackets);
  EXPECT_EQ(most, nullptr);
}

TEST(MusicTagDelimiters, BracketTokenFollowsPattern) {
  // In this name [ is at index 3 and ] at index 5. The token grows outwards to the hyphen and
  // stops at the space, which is in the set.
  const wchar_t* name = L"A -[x]- B";
  // Without a pattern the token takes every neighbouring delimiter
  // character outside the set.
  EXPECT_STREQ(static_cast<const wchar_t*>(FindBracketToken(name + 3, name, L" ", nullptr)), L"-[");
  EXPECT_STREQ(static_cast<const wchar_t*>(FindBracketToken(name + 5, name, L" ", nullptr)), L"]-");
  // A previous token holding the bracket limits it to its own shape.
  EXPECT_STREQ(static_cast<const wchar_t*>(FindBracketToken(name + 3, name, L" ", L"[")), L"[");
  EXPECT_STREQ(static_cast<const wchar_t*>(FindBracketToken(name + 3, name, L" -", nullptr)), L"[");
}
