// The table-of-contents reader: its lines, its address grammar, its errors
// with their line numbers, and the disc layout it builds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disc/TocFile.h"

namespace {

// Feeds small texts to the reader and compares three things: the normalised lines, the messages
// with their numbers and lines, and the finished disc. Read runs the whole path, from splitting
// the text to filling a CdDataList, and collects the messages in the order they come. Layout then
// writes the disc's ring as one short string, so that a whole arrangement can be compared at once.
// Addresses in that string are bytes: 4 for a stereo sample and 2352 for a CD frame of 588
// samples.
struct Reading {
  bool ok = false;
  std::vector<TocMessage> messages;
};

// The disc belongs to the caller, who examines it after the reading. Header lines are optional
// unless requireHeader is set.
Reading Read(CdDataList& disc, const std::string& text, bool requireHeader = false) {
  Reading r;
  TocLineList lines = ReadTocLines(text);
  r.ok = disc.ReadToc(lines, requireHeader, [&](const TocMessage& m) { r.messages.push_back(m); });
  return r;
}

// The elements of the ring as "kind@address+length".
std::string Layout(const CdDataList& disc) {
  std::string out;
  // The list is a ring with the disc itself as its head, so the walk ends on coming back to it,
  // and an empty disc gives an empty string.
  for (CdData* e = disc.next; e != &disc; e = e->next) {
    const char* kind = e->kind == CdData::eKindIndex ? "I" : e->kind == CdData::eKindSubIndex ? "S" : "F";
    out += std::string(out.empty() ? "" : " ") + kind + "@" + std::to_string(e->address) + "+" +
           std::to_string(e->length);
  }
  return out;
}

TEST(TocFileTest, LinesAreNormalisedNumberedAndCommentsSkipped) {
  // Skipped lines still count, so the long line is number 4. Runs of blanks and tabs become one
  // space, control characters vanish, text beyond 511 characters is cut, and a semicolon starts a
  // comment only at the beginning of a line: ";trail" stays in the text.
  const std::string data =
      "  FILE\t\t\"a\"   AT 0\r\n"
      "; a comment\r\n"
      "\r\n" +
      std::string(600, 'x') + "\r\n"
      "INDEX AT 0 \x01\x02 ;trail\n"
      "last";
  const TocLineList lines = ReadTocLines(data);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].number, 1);
  EXPECT_EQ(lines[0].text, "FILE \"a\" AT 0");
  EXPECT_EQ(lines[1].number, 4);
  EXPECT_EQ(lines[1].text.size(), 511u);
  EXPECT_EQ(lines[2].number, 5);
  EXPECT_EQ(lines[2].text, "INDEX AT 0 ;trail");
  EXPECT_EQ(lines[3].number, 6);
  EXPECT_EQ(lines[3].text, "last");
  // A zero byte where a line begins ends the file.
  EXPECT_EQ(ReadTocLines(std::string("A\n\0B\n", 5)).size(), 1u);
}

TEST(TocFileTest, AddressesAndTheirErrors) {
  struct Case {
    const char* text;
    bool samples;
    long long value;
    int message;
  };
  // A time is minutes, seconds and frames: 02:59:00 is 9000 + 4425 = 13425 CD frames. With samples
  // asked for, one frame counts 588. Seconds from 60 and frames from 75 are out of range (8108),
  // as is a number too large, while a wrong form is 8106. Both give -1.
  const std::vector<Case> cases = {
      {"1234", false, 1234, 0},
      {"02:59:00", false, 2 * 4500 + 59 * 75, 0},
      {"00:00:01", true, 588, 0},
      {"12:60:00", false, -1, 8108},
      {"00:00:75", false, -1, 8108},
      {"12:59:00:00", false, -1, 8106},
      {"x12", false, -1, 8106},
      {"12a", false, -1, 8106},
      {"99999999999", false, -1, 8108},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int message = 0;
    const char* cursor = c.text;
    // The line number 7 is merely passed through, to show that messages carry what the caller
    // gave.
    EXPECT_EQ(ParseTocAddress(cursor, c.samples, 7, [&](const TocMessage& m) {
                message = m.number;
                EXPECT_EQ(m.line, 7);
              }),
              c.value);
    EXPECT_EQ(message, c.message);
  }
}

TEST(TocFileTest, QuotedTextsTakeDoubledQuotes) {
  std::string out;
  const char* cursor = " \"Er sagte \"\"Ja\"\"\" rest";
  // The cursor is moved past the closing quote and the blanks after it, ready for the next word.
  // No receiver for messages is needed when nothing goes wrong.
  ASSERT_TRUE(ParseTocQuoted(cursor, out, 1, true, nullptr));
  EXPECT_EQ(out, "Er sagte \"Ja\"");
  EXPECT_STREQ(cursor, "rest");
  int message = 0;
  const char* open = "\"no end";
  EXPECT_FALSE(ParseTocQuoted(open, out, 1, false, [&](const TocMessage& m) { message = m.number; }));
  EXPECT_EQ(message, 8128);
}

TEST(TocFileTest, FilesAndIndexesMakeTheLayout) {
  CdDataList disc;
  const Reading r = Read(disc,
                         "TABLE OF CONTENTS (TOC) FILE\r\n"
                         "TITLE \"C:\\Burn\\Liste.TCX\"\r\n"
                         "CATALOG 123\r\n"
                         "LASTSESSION FIXED\r\n"
                         "FILE \"Caldrone CD On The Fly\" AT 0 FROM 0 TO 15787800\r\n"
                         "INDEX AT 00:00:00 \"Erster\"\r\n"
                         "INDEX AT 02:59:00 ISRC DEABC1234567 COPYPROT \"Zweiter \"\"B\"\"\" ; comment\r\n",
                         true);
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(disc.discTitle, "C:\\Burn\\Liste.TCX");
  // A shorter catalogue number is filled up with zeros on the left to 13 digits.
  EXPECT_STREQ(disc.catalog, "0000000000123");
  EXPECT_EQ(disc.sessionMode, CdDataList::eSessionFixed);
  // 13425 CD frames are 31575600 bytes. The file has 15787800 samples of 4 bytes, 63151200 in all,
  // so the second index cuts it exactly in half.
  const std::uint32_t split = (2 * 4500 + 59 * 75) * 2352u;
  EXPECT_EQ(Layout(disc), "I@0+0 F@0+" + std::to_string(split) + " I@" + std::to_string(split) + "+0 F@" +
                              std::to_string(split) + "+" + std::to_string(15787800u * 4 - split));
  CdIndex* first = disc.FirstIndex();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->title, "Erster");
  ASSERT_NE(first->nextIndex, nullptr);
  EXPECT_EQ(first->nextIndex->title, "Zweiter \"B\"");
  EXPECT_STREQ(first->nextIndex->isrc, "DEABC1234567");
  EXPECT_TRUE(first->nextIndex->copyPermitted);
  // The split file's parts keep the sample range between them.
  auto* second = static_cast<CdAudioFile*>(disc.next->next->next->next);
  EXPECT_EQ(second->fileName, "Caldrone CD On The Fly");
  EXPECT_EQ(second->fromFrame, split / 4);
  EXPECT_EQ(second->toFrame, 15787800u);
  EXPECT_EQ(static_cast<CdAudioFile*>(disc.next->next)->toFrame, split / 4);
}

TEST(TocFileTest, FileLinePlacesItsSamples) {
  CdDataList disc;
  // In a FILE line plain numbers are samples: 100 * 4 gives the address 400, and 10 * 4 the length
  // 40.
  ASSERT_TRUE(Read(disc, "FILE a.wav AT 100 FROM 0 TO 10\r\n").ok);
  // No index: one is made at the file rounded down to a CD frame, and the
  // first element starts the disc.
  EXPECT_EQ(Layout(disc), "I@0+0 F@400+40");
}

TEST(TocFileTest, PauseMovesItsIndexAndOverlapsAreCut) {
  CdDataList disc;
  std::vector<TocMessage> messages;
  // In samples, a fills the CD frames 0 to 10, and b, 15 frames long, would lie on 5 to 20. The
  // plain numbers in the INDEX and PAUSE lines are CD frames already.
  TocLineList lines = ReadTocLines(
      "FILE a AT 0 TO 5880\r\n"
      "FILE b AT 2940 TO 8820\r\n"
      "INDEX AT 0\r\n"
      "INDEX AT 20\r\n"
      "PAUSE AT 15\r\n");
  // Cutting an overlap is reported as information, and the reading still succeeds.
  ASSERT_TRUE(disc.ReadToc(lines, false, [&](const TocMessage& m) { messages.push_back(m); }));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].number, 8116);
  EXPECT_TRUE(messages[0].information);
  EXPECT_EQ(messages[0].argument, "b");
  // b is cut to begin where a ends (CD frame 10); the pause at CD frame 15
  // splits b and takes frames 15 to 20 before the second index, over the
  // audio of b.
  const std::uint32_t f = 2352;
  EXPECT_EQ(Layout(disc), "I@0+0 F@0+" + std::to_string(10 * f) + " F@" + std::to_string(10 * f) + "+" +
                              std::to_string(5 * f) + " I@" + std::to_string(15 * f) + "+" + std::to_string(5 * f) +
                              " F@" + std::to_string(15 * f) + "+" + std::to_string(5 * f));
  EXPECT_TRUE(disc.FirstIndex()->nextIndex->pauseWithAudio);
}

TEST(TocFileTest, CompletionRemovesMarksWithoutAudio) {
  const std::uint32_t f = 2352;
  struct Case {
    const char* text;
    std::string layout;
  };
  // The files are given in samples and the marks in CD frames. In the last case a ends at frame 5
  // and b begins at 10; the pause from 7 makes an index of 3 frames in the silence between them,
  // and no file has to be split.
  const std::vector<Case> cases = {
      // A sub-index splits the file; one at the very end goes.
      {"FILE a TO 5880\r\nINDEX AT 0\r\nSUBINDEX AT 5 \"s\"\r\nSUB-INDEX AT 10\r\n",
       "I@0+0 F@0+" + std::to_string(5 * f) + " S@" + std::to_string(5 * f) + "+0 F@" + std::to_string(5 * f) + "+" +
           std::to_string(5 * f)},
      // A sub-index where an index begins goes.
      {"FILE a TO 5880\r\nINDEX AT 0\r\nINDEX AT 5\r\nSUBINDEX AT 5\r\n",
       "I@0+0 F@0+" + std::to_string(5 * f) + " I@" + std::to_string(5 * f) + "+0 F@" + std::to_string(5 * f) + "+" +
           std::to_string(5 * f)},
      // An index whose pause ends where the next index begins takes it in;
      // the first element then starts the disc.
      {"FILE a AT 5880 TO 11760\r\nINDEX AT 10\r\nINDEX AT 10\r\nPAUSE AT 5\r\n",
       "I@0+" + std::to_string(10 * f) + " F@" + std::to_string(10 * f) + "+" + std::to_string(20 * f)},
      // A pause over silence before the second index is its length.
      {"FILE a TO 2940\r\nFILE b AT 5880 TO 11760\r\nINDEX AT 0\r\nINDEX AT 10\r\nPAUSE AT 7\r\n",
       "I@0+0 F@0+" + std::to_string(5 * f) + " I@" + std::to_string(7 * f) + "+" + std::to_string(3 * f) + " F@" +
           std::to_string(10 * f) + "+" + std::to_string(20 * f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CdDataList disc;
    const Reading r = Read(disc, c.text);
    ASSERT_TRUE(r.ok) << (r.messages.empty() ? std::string() : FormatTocMessage(r.messages.front()));
    EXPECT_EQ(Layout(disc), c.layout);
  }
}

TEST(TocFileTest, ErrorsNameTheirLine) {
  struct Case {
    const char* text;
    int message;
    int line;
  };
  const std::vector<Case> cases = {
      {"CATALOG 12345678901234\r\n", 8124, 1},
      {"CATALOG\r\n", 8124, 1},
      {"\r\nLASTSESSION NEVER\r\n", 8104, 2},
      {"LASTSECTOR 12\r\n", 8118, 1},
      {"FILE a TO 10\r\nINDEX AT 0 ISRC deabc1234567\r\n", 8126, 2},
      {"FILE a TO 10\r\nINDEX AT 0 ISRC DEABC123456X\r\n", 8126, 2},
      {"FILE a TO 10 junk\r\n", 8104, 1},
      {"FILE a FROM 5 TO 10\r\n", 8112, 1},
      {"FILE a OFFSET 44 TO 10\r\n", 8112, 1},
      {"FILE\r\n", 8114, 1},
      {"FILE a TO 10\r\nINDEX 00:00:00\r\n", 8118, 2},
      {"FILE a TO 100000\r\nINDEX AT 0\r\nPAUSE AT 10\r\n", 8120, 3},
      {"FILE a TO 100000\r\nINDEX AT 00:00:10\r\n", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CdDataList disc;
    const Reading r = Read(disc, c.text);
    if (c.message == 0) {
      EXPECT_FALSE(r.ok);  // audio before the first index
      ASSERT_FALSE(r.messages.empty());
      EXPECT_EQ(r.messages.front().number, 8706);
      continue;
    }
    EXPECT_FALSE(r.ok);
    // The error itself comes first and 8132 closes the failed reading. The count is asserted
    // because both entries are read below.
    ASSERT_EQ(r.messages.size(), 2u);
    EXPECT_EQ(r.messages[0].number, c.message);
    EXPECT_EQ(r.messages[0].line, c.line);
    EXPECT_EQ(r.messages[1].number, 8132);
  }
}

TEST(TocFileTest, HeaderCanBeRequired) {
  CdDataList without;
  EXPECT_FALSE(Read(without, "FILE a TO 10\r\n", true).ok);
  CdDataList kit;
  // The kit's header line is accepted as well as the one used in the layout test above.
  EXPECT_TRUE(Read(kit, std::string(kTocKitHeaderLine) + "\r\nFILE a TO 10\r\n", true).ok);
}

TEST(TocFileTest, TocAddressText) {
  EXPECT_EQ(FormatTocAddress(2 * 4500 + 59 * 75 + 3), "02:59:03");
  // 104 minutes do not fit into two digits. The plus stands for the hundred, which keeps the text
  // at eight characters.
  EXPECT_EQ(FormatTocAddress(104 * 4500), "+4:00:00");
}

}  // namespace
