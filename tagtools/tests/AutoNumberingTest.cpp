/*
 * Checks numbering of titles and file names in three layers: a text gets its number, the width
 * follows from the size of the set, and both are joined for a whole path. Expected values are
 * written out by hand, so a change in trimming, padding or separators shows up here as a different
 * string.
 */
#include "tagtools/AutoNumbering.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Position 0 puts the number in front, 1 behind. The digits pad but do not cut, and
// continueNumbering widens 2 digits to 3, as in "007". The number 65543 comes out as 7, its low 16
// bits (65543 - 65536).
struct NumberCase {
  const wchar_t* text;
  unsigned number;
  int digits;
  int position;
  bool removeOthers;
  bool continueNumbering;
  const wchar_t* expected;
};

TEST(AutoNumbering, NumbersReplaceTheOnesAtTheEnds) {
  const NumberCase cases[] = {
      {L"3 Intro 12", 7, 2, 0, true, false, L"07 Intro"},
      {L"3 Intro 12", 7, 2, 1, false, false, L"3 Intro 07"},
      {L"3 Intro 12", 7, 2, 0, false, false, L"07 Intro 12"},
      {L"", 7, 2, 0, true, false, L"07 "},
      {L"12", 7, 2, 0, true, false, L"07 "},
      {L"Intro", 7, 2, 0, true, true, L"007 Intro"},
      {L"Intro", 65543, 1, 1, true, false, L"Intro 7"},
      {L"  Intro", 5, 1, 0, false, false, L"5 Intro"},
  };
  for (const NumberCase& c : cases) {
    SAutoNumberingOptions options;
    options.position = c.position;
    options.removeOtherNumbers = c.removeOthers;
    options.continueNumbering = c.continueNumbering;
    EXPECT_EQ(Narrow(FormatAutoNumber(c.text, c.number, c.digits, options)), Narrow(c.expected))
        << Narrow(c.text) << " " << c.number;
  }
}

TEST(AutoNumbering, DigitsFollowTheSetsSize) {
  // The width comes from count plus start, not from the last number: 9 + 1 = 10 needs two digits,
  // 8 + 1 = 9 one, and 95 + 5 = 100 three.
  EXPECT_EQ(AutoNumberDigits(9, 1), 2);
  EXPECT_EQ(AutoNumberDigits(8, 1), 1);
  EXPECT_EQ(AutoNumberDigits(95, 5), 3);
  EXPECT_EQ(Narrow(TrimNumber(L"12 a 3", true)), "a 3");
  EXPECT_EQ(Narrow(TrimNumber(L"12 a 3", false)), "12 a");
  EXPECT_EQ(Narrow(TrimNumber(L"a  ", false)), "a");
}

TEST(AutoNumbering, FileNamesAndTitles) {
  SAutoNumberingOptions options;  // file name numbered in front, also the title
  std::vector<std::pair<std::wstring, std::wstring>> renames;
  std::wstring name, title;
  EXPECT_EQ(MakeAutoNumberNames(options, L"C:\\M\\Intro 4.mp3", L"Old", 12, 1, 3, name, title, &renames),
            eAutoFileNameBuilt | eAutoTitleBuilt);
  EXPECT_EQ(Narrow(name), "03 Intro.mp3");
  EXPECT_EQ(Narrow(title), "03 Intro");
  ASSERT_EQ(renames.size(), 1u);
  EXPECT_EQ(Narrow(renames[0].second), "C:\\M\\03 Intro.mp3");
  // A name that is already right needs no rename, also in another case.
  renames.clear();
  MakeAutoNumberNames(options, L"C:\\M\\03 intro.mp3", L"", 12, 1, 3, name, title, &renames);
  EXPECT_TRUE(renames.empty());
  SAutoNumberingOptions titleOnly;
  titleOnly.changeFileName = false;
  titleOnly.fileNameToTitle = false;
  titleOnly.changeTitle = true;
  titleOnly.position = 1;
  // Emptied so that the last check proves the title-only call leaves the name alone.
  name.clear();
  EXPECT_EQ(MakeAutoNumberNames(titleOnly, L"C:\\M\\a.mp3", L"Intro", 3, 1, 2, name, title, &renames),
            eAutoTitleBuilt);
  EXPECT_EQ(Narrow(title), "Intro 2");
  EXPECT_TRUE(name.empty());
}

}  // namespace
