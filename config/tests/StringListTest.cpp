// COvStringList and COvStringMap: the hash, look-ups without case, the
// order modes, removal, in-place value changes and bulk loading.

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "config/StringList.h"

TEST(COvStringList, HashVectors) {
  EXPECT_EQ(COvStringList::HashText(L"a", 1), 0x61u);
  EXPECT_EQ(COvStringList::HashText(L"ab", 2), 0xEBD7C7C7u);
  EXPECT_EQ(COvStringList::HashText(L"key", 3), 0x73A64503u);
}

TEST(COvStringList, CaseInsensitiveFindKeepsTheSpelling) {
  COvStringList list(true);
  ASSERT_TRUE(list.Add(L"Key"));
  ASSERT_TRUE(list.Add(L"other"));
  int position = list.Find(L"KEY");
  ASSERT_GE(position, 0);
  EXPECT_STREQ(list.GetAt(position), L"Key");
  EXPECT_EQ(list.Find(L"missing"), -1);
  EXPECT_EQ(list.Find(L""), -1);
  EXPECT_FALSE(list.Add(nullptr));
  EXPECT_FALSE(list.Add(L"x", 0));
}

// Keys in umlauts, Greek or Cyrillic letters are found in any case;
// "ß" is no "ss".
TEST(COvStringList, CaseBeyondAsciiFindsTheKey) {
  COvStringList list(true);
  ASSERT_TRUE(list.Add(L"Öl"));
  ASSERT_TRUE(list.Add(L"Straße"));
  ASSERT_TRUE(list.Add(L"ΣΟΦΙΑ"));
  const struct {
    const wchar_t* asked;
    const wchar_t* found;  // nullptr: none
  } cases[] = {{L"öL", L"Öl"}, {L"STRAßE", L"Straße"}, {L"σοφια", L"ΣΟΦΙΑ"}, {L"Strasse", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "asked " << c.asked);
    const int position = list.Find(c.asked);
    if (c.found == nullptr) {
      EXPECT_EQ(position, -1);
    } else {
      ASSERT_GE(position, 0);
      EXPECT_STREQ(list.GetAt(position), c.found);
    }
  }
}

TEST(COvStringList, DuplicatesAreTwoEntries) {
  COvStringList list(false);
  list.Add(L"same");
  list.Add(L"same");
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_TRUE(list.Remove(L"same"));
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_GE(list.Find(L"same"), 0);
}

TEST(COvStringList, OrderModes) {
  COvStringList insensitive(true), sensitive(false);
  for (const wchar_t* text : {L"delta", L"Alpha", L"charlie", L"bravo"}) {
    insensitive.Add(text);
    sensitive.Add(text);
  }
  const wchar_t* alpha[] = {L"Alpha", L"bravo", L"charlie", L"delta"};
  const wchar_t* inserted[] = {L"delta", L"Alpha", L"charlie", L"bravo"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(insensitive.GetAt(i), alpha[i]);
    EXPECT_STREQ(sensitive.GetAt(i), inserted[i]);
  }
  // Once switched off, positions follow the hash order for good.
  sensitive.SetNoOrderIndex(true);
  sensitive.SetNoOrderIndex(false);
  EXPECT_EQ(sensitive.GetIndexMode(), 2);
  for (int i = 0; i < 4; ++i) {
    int position = sensitive.Find(inserted[i]);
    ASSERT_GE(position, 0);
    EXPECT_STREQ(sensitive.GetAt(position), inserted[i]);
  }
}

// The alphabetical positions of a list without case: by lowered code point
// ('_' before the letters, umlauts after "z"), the same whether the list was
// built entry by entry or loaded as one buffer.
TEST(COvStringList, AlphabeticalOrderFoldsUmlautsOnBothBuildPaths) {
  const std::vector<std::wstring> texts = {L"Zoo", L"Öl", L"oma", L"_x", L"Apfel", L"ärger", L"Bach", L"ÄRGER!"};
  const std::vector<std::wstring> expected = {L"_x", L"Apfel", L"Bach", L"oma", L"Zoo", L"ärger", L"ÄRGER!", L"Öl"};
  COvStringList added(true), loaded(true);
  std::wstring buffer;
  for (const std::wstring& text : texts) {
    ASSERT_TRUE(added.Add(text.c_str()));
    buffer += text;
    buffer += L'\0';
  }
  buffer += L'\0';
  std::copy(buffer.begin(), buffer.end(), loaded.GetLoadBuffer(static_cast<int>(buffer.size())));
  ASSERT_TRUE(loaded.LoadFromBuffer());
  for (COvStringList* list : {&added, &loaded}) {
    ASSERT_EQ(list->GetCount(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_STREQ(list->GetAt(static_cast<int>(i)), expected[i].c_str());
    EXPECT_EQ(list->Find(L"öL"), static_cast<int>(expected.size()) - 1);
    EXPECT_EQ(list->Find(L"ÄRGER"), 5);
  }
}

TEST(COvStringList, RemovingTheOnlyEntryEmptiesTheStore) {
  COvStringList list(false);
  list.Add(L"one");
  EXPECT_EQ(list.GetStoreUsed(), 5);
  EXPECT_TRUE(list.RemoveAt(0));
  EXPECT_EQ(list.GetStoreUsed(), 0);
  EXPECT_FALSE(list.RemoveAt(0));
  list.Add(L"two");
  EXPECT_EQ(std::wstring(list.GetStore(), 5), std::wstring(L"two\0\0", 5));
}

TEST(COvStringList, InsertBeforeAndMissingExistingText) {
  COvStringList list(false);
  list.Add(L"b");
  list.InsertBefore(L"a", -1, L"b");
  list.InsertBefore(L"z", -1, L"absent");
  EXPECT_EQ(std::wstring(list.GetStore(), static_cast<size_t>(list.GetStoreUsed())), std::wstring(L"a\0b\0z\0\0", 7));
  EXPECT_STREQ(list.GetAt(0), L"a");
  EXPECT_STREQ(list.GetAt(2), L"z");
  EXPECT_GE(list.Find(L"b"), 0);
}

TEST(COvStringMap, SetAtKeepsLaterValues) {
  COvStringMap map(true);
  for (int i = 0; i < 50; ++i) map.AddWithValue((L"k" + std::to_wstring(i)).c_str(), -1, std::to_wstring(i).c_str());
  // Entry 0 of the hash order gets a long value; every other key keeps its own.
  ASSERT_TRUE(map.SetAt(0, L"a much longer value than before", -1));
  ASSERT_TRUE(map.SetAt(1, L"", 0));
  int changed = 0;
  for (int i = 0; i < 50; ++i) {
    const wchar_t* value = map.Lookup((L"K" + std::to_wstring(i)).c_str());
    ASSERT_NE(value, nullptr);
    if (std::wstring(value) != std::to_wstring(i)) ++changed;
  }
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(map.Lookup(L"none"), nullptr);
}

TEST(COvStringMap, SplitPendingAtEquals) {
  COvStringMap map(true);
  wchar_t* buffer = map.GetLoadBuffer(16);
  wmemcpy(buffer, L"a=1\0b=\0\0", 8);
  ASSERT_TRUE(map.SplitPendingAt(L'='));
  EXPECT_EQ(map.GetCount(), 2);
  EXPECT_STREQ(map.Lookup(L"a"), L"1");
  EXPECT_STREQ(map.Lookup(L"B"), L"");
  wchar_t* bad = map.GetLoadBuffer(8);
  wmemset(bad, 0, 8);
  wmemcpy(bad, L"nosep\0\0", 7);
  EXPECT_FALSE(map.SplitPendingAt(L'='));
}

TEST(COvStringMap, CopyAssignmentAndRemoval) {
  COvStringMap a(true), b(true);
  a.AddWithValue(L"x", -1, L"1");
  a.AddWithValue(L"y", -1, L"2");
  a.InsertBefore(L"w", -1, L"x");
  b = a;
  EXPECT_STREQ(b.Lookup(L"Y"), L"2");
  EXPECT_STREQ(b.Lookup(L"w"), L"");
  EXPECT_TRUE(b.Remove(L"x"));
  EXPECT_EQ(b.Lookup(L"x"), nullptr);
  EXPECT_STREQ(b.Lookup(L"y"), L"2");
  EXPECT_STREQ(a.Lookup(L"x"), L"1");
}
