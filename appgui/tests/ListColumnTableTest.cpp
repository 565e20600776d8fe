// The column kinds every list shares: lookups with their neutral answers,
// the offered set and the header menu in text order.
#include "appgui/ListColumnTable.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "skin/controls/Menu.h"

namespace {

// Sets the sharing query for one scope. The destructor puts back an empty query, not the one found
// before, so two of these must not overlap: the end of one would take away the other's answer.
struct SharedData {
  explicit SharedData(bool on) { CListColumnTable::UserDataSharedQuery() = [on] { return on; }; }
  ~SharedData() { CListColumnTable::UserDataSharedQuery() = nullptr; }
};

TEST(ListColumnTable, LookupsOfKindsWithAndWithoutDescriptor) {
  const auto& table = CListColumnTable::Instance();
  // A code of -1 does not by itself mark a kind without descriptor: 7, 8, 47 and 48 have a text id
  // and still answer -1. Only the whole row -1, -1, 1, false, false is the neutral answer.
  struct Case {
    int kind;
    int textId;
    int code;
    unsigned format;
    bool editable;
    bool available;
  } cases[] = {
      {0, 33452, 14, 0x8000, true, true},   {1, 59512, 12, 0x8000, true, true},
      {2, 59513, 20, 2, false, true},       {5, 59664, 16, 0, false, false},
      {7, 59569, -1, 0, false, true},       {8, 59557, -1, 0x4000, false, true},
      {16, 59510, 23, 0x8002, false, true}, {35, 64006, 53, 2, false, true},
      {47, 64803, -1, 1, false, false},     {48, 64805, -1, 2, true, false},
      // No descriptor: the neutral answers.
      {24, -1, -1, 1, false, false},        {49, -1, -1, 1, false, false},
      {-1, -1, -1, 1, false, false},        {50, -1, -1, 1, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(table.GetHeaderTextId(c.kind), c.textId) << c.kind;
    EXPECT_EQ(table.GetCode(c.kind), c.code) << c.kind;
    EXPECT_EQ(table.GetDrawTextFormat(c.kind), c.format) << c.kind;
    EXPECT_EQ(table.IsEditable(c.kind, 4), c.editable) << c.kind;
    EXPECT_EQ(table.IsAvailable(c.kind), c.available) << c.kind;
  }
}

TEST(ListColumnTable, HeaderTextsAreTheGermanResources) {
  const auto& table = CListColumnTable::Instance();
  CString text = L"stale";
  ASSERT_TRUE(table.GetHeaderText(text, 2));
  EXPECT_STREQ(text, L"Titell\u00e4nge");
  ASSERT_TRUE(table.GetHeaderText(text, 44));
  EXPECT_STREQ(text, L"Web Addresse");
  // The string still holds the text of kind 44 here, so the empty check after this call shows that
  // a failed lookup clears its output.
  EXPECT_FALSE(table.GetHeaderText(text, 30));
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_FALSE(table.GetHeaderText(text, 77));
}

TEST(ListColumnTable, FindKindByCodeTakesTheFirstKindInKindOrder) {
  const auto& table = CListColumnTable::Instance();
  // Kinds without a code take part in the search with -1, so -1 finds 7 although 8 has it too. A
  // code that no kind has gives 50, one past the last kind, and not -1.
  EXPECT_EQ(table.FindKindByCode(-1), 7);
  EXPECT_EQ(table.FindKindByCode(99), 50);
  EXPECT_EQ(table.FindKindByCode(12), 1);
  EXPECT_EQ(table.FindKindByCode(53), 35);
  EXPECT_EQ(table.FindKindByCode(72), 38);
}

TEST(ListColumnTable, OwnerColumnOnlyWhereUsersShareData) {
  const auto& table = CListColumnTable::Instance();
  // With no query installed the owner column is withheld, just as with a query that answers false.
  EXPECT_FALSE(table.IsAvailable(36));
  {
    SharedData shared(false);
    EXPECT_FALSE(table.IsAvailable(36));
    EXPECT_FALSE(CListColumnSet(1).Contains(36));
  }
  SharedData shared(true);
  EXPECT_TRUE(table.IsAvailable(36));
  EXPECT_TRUE(CListColumnSet(1).Contains(36));
}

TEST(ListColumnSet, FilledSetHoldsTheOfferedKindsButNeverTheName) {
  const auto& table = CListColumnTable::Instance();
  const CListColumnSet all(1);
  // Kind 1 is available in the table, so it is the filled set itself that leaves it out.
  EXPECT_FALSE(all.Contains(1));
  for (int kind = 0; kind < 50; ++kind)
    if (kind != 1) {
      EXPECT_EQ(all.Contains(kind), table.IsAvailable(kind)) << kind;
    }
  const CListColumnSet none(0);
  for (int kind = 0; kind < 50; ++kind) EXPECT_FALSE(none.Contains(kind)) << kind;
}

TEST(ListColumnSet, AddHonoursAvailabilityAndRejectsKindsPastTheSet) {
  CListColumnSet set(0);
  set.Add(47, true);  // not offered
  EXPECT_FALSE(set.Contains(47));
  set.Add(47, false);
  EXPECT_TRUE(set.Contains(47));
  set.Add(49, false);
  EXPECT_TRUE(set.Contains(49));
  // An unavailable kind with the test is simply left out, also past the set.
  EXPECT_NO_THROW(set.Add(50, true));
  // A try block instead of EXPECT_THROW, because the message is compared too. 49 still fits
  // although it has no descriptor; 50 is the first position past the set.
  try {
    set.Add(50, false);
    FAIL() << "no error for kind 50";
  } catch (const std::out_of_range& error) {
    EXPECT_STREQ(error.what(), "invalid bitset<N> position");
  }
}

TEST(ListColumnSet, MenuListsHeaderTextsInTextOrderWithTheKindAsCommand) {
  // Added as 3, 0, 2, 47 and expected as 3, 0, 47, 2: only sorting by header text gives this,
  // neither the order of adding nor that of the kinds.
  CListColumnSet set(0);
  set.Add(3, true);
  set.Add(0, true);
  set.Add(2, true);
  set.Add(47, false);  // "Lieblingstitel"
  COV_Menu menu;
  set.FillMenu(&menu);
  ASSERT_EQ(menu.GetMenuItemCount(), 4);
  const wchar_t* texts[] = {L"Album", L"K\u00fcnstler", L"Lieblingstitel", L"Titell\u00e4nge"};
  const UINT ids[] = {3, 0, 47, 2};
  for (int i = 0; i < 4; ++i) {
    CString text;
    menu.GetItemText(i, text, MF_BYPOSITION);
    EXPECT_STREQ(text, texts[i]) << i;
    EXPECT_EQ(menu.GetMenuItemID(i), ids[i]) << i;
  }
}

}  // namespace
