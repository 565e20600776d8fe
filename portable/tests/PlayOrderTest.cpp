// The play-order table: which runs of sent names give a folder entry (and
// with which count), which leave nothing behind, and the counters put
// before numbered names.
#include <gtest/gtest.h>

#include "portable/devices/PlayOrder.h"

using portable::CPlayOrderTable;

namespace {

// Feeds names to a CPlayOrderTable one at a time, as a transfer would, and compares the entries
// left behind. A run of three names that share their first three letters earns the folder an
// entry; until then the count sits under a key made of folder and prefix. Later names add to an
// existing folder entry, and Counter turns that count into the number put before a name.
struct Sent {
  const wchar_t* folder;
  std::vector<const wchar_t*> names;  // one drop, in order
};

CPlayOrderTable SendAll(const std::vector<Sent>& drops) {
  CPlayOrderTable table;
  for (const Sent& drop : drops) {
    const int count = static_cast<int>(drop.names.size());
    // The last argument counts the names still to come including this one, so a drop of three
    // passes 3, 2, 1. The 1 marks the end of the drop.
    for (int k = 0; k < count; ++k) table.Step(drop.folder, drop.names[k], count - k);
  }
  return table;
}

}  // namespace

TEST(PlayOrder, RunsOfAlikeNamesGiveTheirFolderAnEntry) {
  // Two alike names followed by three Track names give 3, not 5, because the broken run is
  // dropped. Once the folder has its entry, names need not be alike: three Song names and then two
  // Neu names give 5. Two-letter names are too short to start a run.
  struct Case {
    const char* what;
    std::vector<Sent> drops;
    CPlayOrderTable::Entries expected;
  } cases[] = {
      {"five alike", {{L"\\", {L"Song01", L"Song02", L"Song03", L"Song04", L"Song05"}}}, {{L"\\", 5}}},
      {"alike in any case", {{L"\\Hör\\", {L"song01", L"SONG02", L"Song03"}}}, {{L"\\Hör\\", 3}}},
      {"a second drop counts on", {{L"\\", {L"Song01", L"Song02", L"Song03"}}, {L"\\", {L"Neu1", L"Neu2"}}},
       {{L"\\", 5}}},
      {"all different", {{L"\\", {L"Alpha", L"Beta", L"Gamma", L"Delta"}}}, {}},
      {"two alike only", {{L"\\", {L"Song01", L"Song02"}}}, {}},
      {"short names", {{L"\\", {L"A1", L"A2", L"A3", L"A4"}}}, {}},
      {"alike, then others start", {{L"\\", {L"Song01", L"Song02", L"Track1", L"Track2", L"Track3"}}},
       {{L"\\", 3}}},
      {"an unfinished run elsewhere goes", {{L"\\A\\", {L"Song01", L"Song02", L"Song03", L"Song04"}},
                                            {L"\\B\\", {L"Lied01", L"Lied02", L"Lied03"}}},
       {{L"\\A\\", 4}, {L"\\B\\", 3}}},
      {"a beginning run is kept", {{L"\\", {L"Song01", L"Song02", L"Song03", L"Song04"}},
                                   {L"\\", {L"Lied01", L"Lied02", L"Lied03"}}},
       {{L"\\", 7}}},
      {"first of three", {{L"\\", {L"Track1", L"Other", L"Other2"}}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SendAll(c.drops).GetEntries(), c.expected);
  }
}

TEST(PlayOrder, APrefixEntryWaitsForTheThirdAlikeName) {
  CPlayOrderTable table;
  table.Step(L"\\Alben\\", L"Song01", 3);
  EXPECT_EQ(table.GetEntries(), (CPlayOrderTable::Entries{{L"\\Alben\\Son", 1}}));
  table.Step(L"\\Alben\\", L"song02", 2);
  // The key keeps the spelling of the first name although "song02" differs in case. With a third
  // name still to come the entry stays; a drop that ends after two alike names leaves nothing.
  EXPECT_EQ(table.GetEntries(), (CPlayOrderTable::Entries{{L"\\Alben\\Son", 2}}));
  // The waiting entry belongs to the prefix, so the folder itself still counts as zero.
  EXPECT_EQ(table.FolderCount(L"\\Alben\\"), 0u);
  table.Step(L"\\Alben\\", L"Song03", 1);
  // The third name replaces the prefix key with the folder and carries all three names over.
  EXPECT_EQ(table.GetEntries(), (CPlayOrderTable::Entries{{L"\\Alben\\", 3}}));
  EXPECT_EQ(table.FolderCount(L"\\ALBEN\\"), 3u);
}

TEST(PlayOrder, MergingKeepsTheLargerCountAndComparingSeesEveryEntry) {
  CPlayOrderTable kept = SendAll({{L"\\A\\", {L"Song01", L"Song02", L"Song03", L"Song04", L"Song05"}}});
  CPlayOrderTable sent = SendAll({{L"\\a\\", {L"Song01", L"Song02", L"Song03"}}, {L"\\B\\", {L"Lied1", L"Lied2", L"Lied3"}}});
  EXPECT_FALSE(kept.SameAs(sent));
  // "\A\" and "\a\" are the same folder: the larger count 5 wins over 3 instead of adding up to 8,
  // and the spelling already in kept stays.
  kept.MergeFrom(sent);
  EXPECT_EQ(kept.GetEntries(), (CPlayOrderTable::Entries{{L"\\A\\", 5}, {L"\\B\\", 3}}));
  CPlayOrderTable copy = kept;
  EXPECT_TRUE(copy.SameAs(kept));
  // The folder has its entry, so a single name raises it to 4. The copy has entries of its own,
  // and kept stays at 3.
  copy.Step(L"\\B\\", L"Lied4", 1);
  EXPECT_FALSE(copy.SameAs(kept));
}

TEST(PlayOrder, CountersFollowTheFilesSentBefore) {
  struct Case {
    int index;
    size_t names;
    // Includes the names of the current drop: with 3 names and a count of 8, five files went
    // before, so index 0 gives "06". The width is at least two digits and grows with the count,
    // hence "001" at 120. A count below the number of names, as in 9 names and 3, starts at "01".
    uint32_t folderCount;
    const wchar_t* expected;
  } cases[] = {
      {0, 5, 5, L"01"}, {4, 5, 5, L"05"}, {0, 3, 8, L"06"}, {2, 3, 8, L"08"},
      {0, 120, 120, L"001"}, {0, 1, 120, L"120"}, {0, 9, 3, L"01"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CPlayOrderTable::Counter(c.index, c.names, c.folderCount), c.expected)
        << c.index << " of " << c.names << ", count " << c.folderCount;
}
