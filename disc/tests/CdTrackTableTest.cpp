// The recorder's track table of a disc layout: the disc part, each track's
// length, pause, control word, ISRC and sub-index offsets, the features a
// recorder lacks dropped after their question, and the limits.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "disc/TocFile.h"

namespace {

// Parses the text and loads it into the disc. Messages of the reader are dropped, so a layout it
// refuses shows only as false.
bool Read(CdDataList& disc, const std::string& text) {
  TocLineList lines = ReadTocLines(text);
  return disc.ReadToc(lines, false, [](const TocMessage&) {});
}

// Start of a track's record, counted from zero: Track(0) is track 1. Within a record the tests
// read the length at 0, the pause at 8, the lead-out offset at 12, the control word at 16, the
// sub-index count at 17, the sub-index offsets from 20 on and the ISRC at 412.
std::size_t Track(int n) { return kCdTrackRecordsAt + static_cast<std::size_t>(n) * kCdTrackRecordBytes; }

// With all of these flags set, the layouts here build without a question; the tests take single
// features away from this set.
constexpr std::uint32_t kEverything = eConfigPartialSessions | eConfigIsrc | eConfigCatalog | eConfigCopyProtection |
                                      eConfigSecondGeneration | eConfigSubIndexes | eConfigLeadOutOffset |
                                      eConfigMoreSessions;

// 100 CD frames of audio; track 2 at frame 40 with a pause from 35 (over
// the audio), ISRC, copy permission and sub-indexes at 60 and 70.
const char kToc[] =
    "CATALOG 123\r\n"
    "FILE a AT 0 TO 58800\r\n"
    "INDEX AT 0\r\n"
    "INDEX AT 40 ISRC DEABC1234567 COPYPROT\r\n"
    "PAUSE AT 35\r\n"
    "SUBINDEX AT 60\r\n"
    "SUBINDEX AT 70\r\n";

TEST(CdTrackTable, ARecorderThatWritesEverythingGetsTheWholeLayout) {
  CdDataList disc;
  ASSERT_TRUE(Read(disc, kToc));
  std::vector<int> asked;
  CdTrackTableChoices choices;
  choices.recorderFlags = kEverything;
  choices.ask = [&](int id) {
    asked.push_back(id);
    return true;
  };
  std::vector<std::uint8_t> t;
  ASSERT_TRUE(disc.BuildTrackTable(choices, t));
  ASSERT_EQ(t.size(), kCdTrackTableBytes);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(t[0], 255) << "the session mode is handed over";
  EXPECT_EQ(t[2], CdDataList::eSessionFinalised);
  // The catalogue number 123 is filled up with zeros on the left to 13 digits.
  EXPECT_STREQ(reinterpret_cast<const char*>(&t[4]), "0000000000123");
  EXPECT_EQ(t[40], 1);
  EXPECT_EQ(t[41], 2);
  EXPECT_EQ(CdTrackTableWord(t, Track(0)), 35u) << "track 1 up to the pause of track 2";
  EXPECT_EQ(CdTrackTableWord(t, Track(0) + 8), 0u);
  EXPECT_EQ(CdTrackTableWord(t, Track(0) + 16), 16u);
  // The audio is 58800 / 588 = 100 frames long. Track 2 owns frames 35 to 100, which is 65, and
  // its pause from 35 to 40 is taken off and stored separately as 5.
  EXPECT_EQ(CdTrackTableWord(t, Track(1)), 60u) << "65 sectors less the pause";
  EXPECT_EQ(CdTrackTableWord(t, Track(1) + 8), 5u);
  // The mask removes the second byte of the word, which is byte 17 of the record and holds the
  // sub-index count checked next.
  EXPECT_EQ(CdTrackTableWord(t, Track(1) + 16) & ~0xFF00u, 16u | 0x10000u | 0x800000u)
      << "copy permitted, the pause carries audio";
  EXPECT_EQ(t[Track(1) + 17], 2) << "two sub-indexes";
  // 60 - 40 = 20 and 70 - 40 = 30: the pause in front of the index point doesn't count.
  EXPECT_EQ(CdTrackTableWord(t, Track(1) + 20), 20u) << "offsets from the index point at frame 40";
  EXPECT_EQ(CdTrackTableWord(t, Track(1) + 24), 30u);
  EXPECT_STREQ(reinterpret_cast<const char*>(&t[Track(1) + 412]), "DEABC1234567");
  EXPECT_EQ(CdTrackTableWord(t, Track(1) + 12), 150u) << "the last track's lead-out offset";
  EXPECT_EQ(CdTrackTableWord(t, Track(0) + 12), 0u);
}

TEST(CdTrackTable, WhatTheRecorderCannotWriteIsDroppedOnceAsked) {
  CdDataList disc;
  ASSERT_TRUE(Read(disc, kToc));
  std::vector<int> asked;
  CdTrackTableChoices choices;
  // The recorder flags stay at their default here, so each feature of the layout that needs a flag
  // has to be asked about. Answering yes drops the feature and goes on.
  choices.ask = [&](int id) {
    asked.push_back(id);
    return true;
  };
  std::vector<std::uint8_t> t;
  ASSERT_TRUE(disc.BuildTrackTable(choices, t));
  // The order counts as well as the ids, and an id that came twice would fail too.
  EXPECT_EQ(asked, (std::vector<int>{8156, 8157, 8159, 8160}));
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[2], 2) << "a finalised disc on a recorder without partial sessions";
  EXPECT_EQ(t[4], 0) << "no catalogue number";
  EXPECT_EQ(t[Track(1) + 17], 0) << "no sub-indexes";
  EXPECT_EQ(CdTrackTableWord(t, Track(1) + 20), 0u);
  EXPECT_EQ(CdTrackTableWord(t, Track(1) + 16) & 0x10000u, 0u) << "no copy permission";
  EXPECT_EQ(t[Track(1) + 412], 0) << "no ISRC";
  // Without the partial-session flag track 1 gives two sectors to the
  // ones that follow it.
  EXPECT_EQ(CdTrackTableWord(t, Track(0)), 33u);
  // Of the two bits under the mask only the upper one may be set.
  EXPECT_EQ(CdTrackTableWord(t, Track(0) + 16) & 0x600000u, 0x400000u);
  // The same layout gives 150 here when the recorder has every feature.
  EXPECT_EQ(CdTrackTableWord(t, Track(1) + 12), 0u);

  // Cancel at a question: no table.
  for (int cancelled : {8156, 8157, 8159, 8160}) {
    SCOPED_TRACE(cancelled);
    // Yes to all questions but one, so the build gets as far as the question under test before it
    // is cancelled.
    choices.ask = [cancelled](int id) { return id != cancelled; };
    EXPECT_FALSE(disc.BuildTrackTable(choices, t));
    // The table still holds the successful build from above when the first cancel comes, so a
    // failed build has to empty it and not merely leave it alone.
    EXPECT_TRUE(t.empty());
  }
  // A fixed session on a recorder that prepares further sessions only in
  // part asks first.
  disc.sessionMode = CdDataList::eSessionFixed;
  asked.clear();
  choices.recorderFlags = kEverything & ~eConfigMoreSessions;
  choices.ask = [&](int id) {
    asked.push_back(id);
    // No to the first question ends the build, so exactly one id is recorded.
    return false;
  };
  EXPECT_FALSE(disc.BuildTrackTable(choices, t));
  EXPECT_EQ(asked, std::vector<int>{8161});
}

// Both limits are tried from the refused side: 100 indexes would be 100 tracks, and 99 sub-indexes
// are one more than a record holds. With 98 the offsets fill bytes 20 to 411, right up to the ISRC
// at 412. The files are 1000 frames long, so every position lies within the audio.
TEST(CdTrackTable, TooManyIndexesOrSubIndexesAreRefused) {
  std::string hundred = "FILE a TO 588000\r\n";
  for (int i = 0; i < 100; ++i) hundred += "INDEX AT " + std::to_string(i * 10) + "\r\n";
  std::string subs = "FILE a TO 588000\r\nINDEX AT 0\r\n";
  for (int i = 1; i <= 99; ++i) subs += "SUBINDEX AT " + std::to_string(i * 5) + "\r\n";
  std::string ninetyEight = "FILE a TO 588000\r\nINDEX AT 0\r\n";
  for (int i = 1; i <= 98; ++i) ninetyEight += "SUBINDEX AT " + std::to_string(i * 5) + "\r\n";
  const struct {
    std::string toc;
    bool built;
    std::vector<int> told;
  } cases[] = {{hundred, false, {8700}}, {subs, false, {8702}}, {ninetyEight, true, {}}};
  for (const auto& c : cases) {
    CdDataList disc;
    ASSERT_TRUE(Read(disc, c.toc));
    std::vector<int> told;
    std::vector<std::vector<std::string>> args;
    CdTrackTableChoices choices;
    // With every feature present no question comes up, so the ask callback can stay unset.
    choices.recorderFlags = kEverything;
    choices.tell = [&](int id, const std::vector<std::string>& a) {
      told.push_back(id);
      args.push_back(a);
    };
    std::vector<std::uint8_t> t;
    EXPECT_EQ(disc.BuildTrackTable(choices, t), c.built);
    EXPECT_EQ(told, c.told);
    if (c.built) {
      EXPECT_EQ(t[Track(0) + 17], 98);
      // The 98th and last offset: sub-index 98 stands at frame 98 * 5 = 490 and the index at 0.
      EXPECT_EQ(CdTrackTableWord(t, Track(0) + 20 + 97 * 4), 490u);
    }
    if (!told.empty() && told[0] == 8702) {
      EXPECT_EQ(args[0], (std::vector<std::string>{"1", "1"}));
    }
  }
}

}  // namespace
