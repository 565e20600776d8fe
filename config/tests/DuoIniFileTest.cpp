// COVDuoIniFile: a base file and an overriding file behind one handle.

#include <gtest/gtest.h>

#include "config/DuoIniFile.h"
#include "config/tests/IniTestUtil.h"

using namespace initest;
using OvOSAL::OvString;

namespace {
// Writes a base and an overriding ini text to disk, opens both through one handle, and checks
// which file answers a read and which one a write reaches. DuoFiles has to be built before the
// handle, because the handle opens the files by the paths it keeps. The third constructor argument
// is the mode: with 0 the second file overrides the first, with 1 the roles are reversed and
// WriteString is refused.
struct DuoFiles {
  std::wstring base, over;
  DuoFiles(const std::string& baseText, const std::string& overText) {
    WriteBytes("base.ini", baseText);
    WriteBytes("over.ini", overText);
    base = WinPath("base.ini");
    over = WinPath("over.ini");
  }
};
}  // namespace

// The base always holds k=1. The two expected values are separate because GetInt and GetInt64
// disagree when the overriding text is not a number.
struct OverrideCase {
  const char* overText;
  int getInt;
  LONGLONG getInt64;
};
class COVDuoIniFileOverride : public ::testing::TestWithParam<OverrideCase> {};

TEST_P(COVDuoIniFileOverride, PresentEntryWins) {
  DuoFiles files("[S]\r\nk=1\r\n", GetParam().overText);
  COVDuoIniFile duo(files.base.c_str(), files.over.c_str(), 0, false);
  ASSERT_TRUE(duo.IsLoaded());
  EXPECT_EQ(duo.GetInt(L"S", L"k", -1), GetParam().getInt);
  EXPECT_EQ(duo.GetInt64(L"S", L"k", -1), GetParam().getInt64);
}

// For k=x the override entry exists but has no digits: GetInt converts it to 0 and stops there,
// while GetInt64 answers 1, the value of the base.
INSTANTIATE_TEST_SUITE_P(Table, COVDuoIniFileOverride,
                         ::testing::Values(OverrideCase{"[S]\r\nother=2\r\n", 1, 1},
                                           OverrideCase{"[S]\r\nk=12345\r\n", 12345, 12345},
                                           OverrideCase{"[S]\r\nk=x\r\n", 0, 1},
                                           OverrideCase{"[S]\r\nk=54321\r\n", 54321, 54321}));

TEST(COVDuoIniFile, StringsFallBackAndTheOvStringFormReadsTheBase) {
  DuoFiles files("[S]\r\na=base\r\nb=base\r\n",
                 "[S]\r\na=over\r\nb={C631D264-921D-4efc-8CD5-DB2D00FDE3AF}_COVIniFile\r\n");
  COVDuoIniFile duo(files.base.c_str(), files.over.c_str(), 0, false);
  EXPECT_EQ(duo.GetString(L"S", L"a", L""), OvString(L"over"));
  // The override does hold b, but for this particular text GetString answers the base's value, as
  // if the entry were absent.
  EXPECT_EQ(duo.GetString(L"S", L"b", L""), OvString(L"base"));
  EXPECT_EQ(duo.GetString(L"S", L"c", L"def"), OvString(L"def"));
  wchar_t small[4];
  // Room for 4 means three characters and the terminator, so "over" is cut to "ove" and the result
  // counts 3.
  EXPECT_EQ(duo.GetString(L"S", L"a", L"", small, 4), 3u);
  EXPECT_EQ(std::wstring(small), L"ove");
  EXPECT_EQ(duo.GetStringOv(L"S", L"a", L""), OvString(L"base"));
}

TEST(COVDuoIniFile, WritesGoToTheOverrideOnlyInModeZero) {
  // Both texts already have the layout that a save writes, with a blank line after the section, so
  // the byte comparisons below show nothing but the changed k.
  DuoFiles files("[S]\r\nk=1\r\n\r\n", "[S]\r\n\r\n");
  {
    COVDuoIniFile duo(files.base.c_str(), files.over.c_str(), 0, false);
    ASSERT_TRUE(duo.WriteString(L"S", L"k", L"2"));
    EXPECT_EQ(duo.GetInt(L"S", L"k", 0), 2);
    EXPECT_FALSE(duo.GetRect(L"S", L"k", nullptr));
    // WriteRect answers false although the same handle has just accepted WriteString, and over.ini
    // ends up without an r entry.
    EXPECT_FALSE(duo.WriteRect(L"S", L"r", RECT{1, 2, 3, 4}));
    EXPECT_TRUE(duo.Save());
  }
  EXPECT_EQ(ReadBytes("base.ini"), "[S]\r\nk=1\r\n\r\n");
  EXPECT_EQ(ReadBytes("over.ini"), "[S]\r\nk=2\r\n\r\n");
  COVDuoIniFile swapped(files.base.c_str(), files.over.c_str(), 1, false);
  EXPECT_FALSE(swapped.WriteString(L"S", L"k", L"3"));
  // With mode 1 the first file overrides the second.
  EXPECT_EQ(swapped.GetInt(L"S", L"k", 0), 1);
}

TEST(COVDuoIniFile, SectionNamesAreMergedWithoutCase) {
  DuoFiles files("[a]\r\nx=1\r\n[b]\r\nx=1\r\n", "[B]\r\ny=1\r\n[c]\r\ny=1\r\n");
  COVDuoIniFile duo(files.base.c_str(), files.over.c_str(), 0, false);
  IniStringArray names;
  ASSERT_TRUE(duo.GetSectionNames(names));
  // [b] and [B] count as one section and keep the base's spelling; the override's new section c
  // follows the base's names.
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], OvString(L"a"));
  EXPECT_EQ(names[1], OvString(L"b"));
  EXPECT_EQ(names[2], OvString(L"c"));
  EXPECT_TRUE(duo.HasSection(L"c"));
  EXPECT_TRUE(duo.HasSection(L"a"));
}

TEST(COVDuoIniFile, EnumerationEndsAfterTheLastEntry) {
  DuoFiles files("[S]\r\nb=1\r\n", "[S]\r\no1=1\r\no2=2\r\n");
  COVDuoIniFile duo(files.base.c_str(), files.over.c_str(), 0, false);
  wchar_t key[16], value[16];
  int count = 0;
  // The bound of 10 makes an enumeration that never ends fail on the count instead of hanging the
  // test.
  for (bool ok = duo.GetFirstEntry(L"S", key, value, 16); ok && count < 10; ok = duo.GetNextEntry(L"S", key, value, 16))
    ++count;
  // The count is 2 and not 3: the base's b is not added to the two override entries.
  EXPECT_EQ(count, 2);
}

TEST(COVDuoIniFile, BaseAloneReportsNotLoaded) {
  DuoFiles files("[S]\r\nk=1\r\n", "");
  COVDuoIniFile duo(files.base.c_str(), nullptr, 0, true);
  // IsLoaded is false without an override, yet reads still reach the base, also through a copy. It
  // therefore does not tell whether reads will find anything.
  EXPECT_FALSE(duo.IsLoaded());
  EXPECT_EQ(duo.GetInt(L"S", L"k", 0), 1);
  EXPECT_FALSE(duo.WriteString(L"S", L"k", L"2"));
  EXPECT_FALSE(duo.Save());
  COVDuoIniFile copy(duo);
  EXPECT_EQ(copy.GetInt(L"S", L"k", 0), 1);
}
