/*
 * Pins down how text from skin ini files becomes values, from single parsers up to whole files.
 * The first tests feed strings to the free parsing functions; the LegacyIni tests write a skin.ini
 * and read it through COVLegacyIniFileSupport, with its defaults, fallback sections and fonts. The
 * last ones cover the shared reader cache and the lookup of skin files. Several settings used
 * here, such as the option-name table, the private font check and the reader cache, outlive a
 * single test, so the tests set them up and put them back themselves.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "config/IniFileReader.h"
#include "skin/drawing/LegacyIniFileSupport.h"
#include "skin/drawing/SkinServices.h"
#include "skin/drawing/tests/SkinFixtureFiles.h"

namespace {

// The option-name table exists only while the framework's utilities run;
// tests that parse names make one.
class SkinValueNames : public ::testing::Test {
 protected:
  // The instance is a plain pointer to this fixture's member, so TearDown must clear it before the
  // table is destroyed.
  void SetUp() override { COVStringAndIntTable::SetInstance(&table); }
  void TearDown() override { COVStringAndIntTable::SetInstance(nullptr); }
  COVStringAndIntTable table;
};

// Numbers are packed with red in the lowest byte: 10, 20, 30 gives 0x1E140A. Each is cut to its
// low byte, so 300 becomes 0x2C and -1 becomes 0xFF. Repeated separators count as one, numbers
// past the third are ignored and missing ones are 0.
TEST(SkinValues, ParseColorCases) {
  struct Case {
    const wchar_t* text;
    COLORREF want;
    int count;
  };
  const Case cases[] = {
      {L"10, 20, 30", 0x1E140A, 3},   {L"10 20 30", 0x1E140A, 3},  {L"255, 0 ,128", 0x8000FF, 3},
      {L"255 0 128", 0x8000FF, 3},    {L"300,0,0", 0x00002C, 3},   {L"10 20", 0x00140A, 2},
      {L"", 0, 0},                    {L"red", 0, 0},              {L"-1,0,0", 0x0000FF, 3},
      {L" 1,,2,,3 ", 0x030201, 3},    {L"1 2 3 4", 0x030201, 3},   {L"99999999999999,0,0", 0xFF, 3},
  };
  for (const Case& c : cases) {
    // Preset to values no case expects, so a parser that leaves an output untouched fails.
    COLORREF out = 0xDEADBEEF;
    int count = -1;
    // The result is true even for text without a number; the count is what tells a caller how much
    // was read.
    EXPECT_TRUE(ParseColor(c.text, &out, &count)) << c.text;
    EXPECT_EQ(out, c.want) << c.text;
    EXPECT_EQ(count, c.count) << c.text;
  }
  COLORREF out = 0;
  // Only a null text or a null target makes the call fail; the count may be left out.
  EXPECT_FALSE(ParseColor(nullptr, &out));
  EXPECT_FALSE(ParseColor(L"1,2,3", nullptr));
}

TEST(SkinValues, ParseColorAlphaPutsTheFourthNumberOnTop) {
  COLORREF out = 0;
  ASSERT_TRUE(ParseColorAlpha(L"10,20,30,128", &out));
  // 128 is 0x80 and lands in bits 24 to 31. With three numbers the top byte is 0, not 255, as the
  // next case shows.
  EXPECT_EQ(out, 0x801E140Au);
  ASSERT_TRUE(ParseColorAlpha(L"10,20,30", &out));
  EXPECT_EQ(out, 0x001E140Au);
}

// Reading stops at the first item that isn't a number: "1,2,x,4" yields two edges, and the 4 after
// the x is not picked up. A fifth number is ignored.
TEST(SkinValues, ParseRectCases) {
  struct Case {
    const wchar_t* text;
    RECT want;
    int count;
  };
  const Case cases[] = {
      {L"1,2,3,4", {1, 2, 3, 4}, 4},          {L"1 2 3 4", {1, 2, 3, 4}, 4},
      {L"-5, 6", {-5, 6, 0, 0}, 2},           {L"", {0, 0, 0, 0}, 0},
      {L"1,2,x,4", {1, 2, 0, 0}, 2},          {L"7,8,9,10,11", {7, 8, 9, 10}, 4},
      {L"+3,\t4, 5 ,6", {3, 4, 5, 6}, 4},
  };
  for (const Case& c : cases) {
    // Filled with 9 so that edges missing from the text are seen to be set to 0.
    RECT r{9, 9, 9, 9};
    int count = -1;
    EXPECT_TRUE(ParseRect(c.text, &r, &count)) << c.text;
    EXPECT_EQ(r.left, c.want.left) << c.text;
    EXPECT_EQ(r.top, c.want.top) << c.text;
    EXPECT_EQ(r.right, c.want.right) << c.text;
    EXPECT_EQ(r.bottom, c.want.bottom) << c.text;
    EXPECT_EQ(count, c.count) << c.text;
  }
}

// Brackets, commas, semicolons and line breaks all merely separate numbers; the grouping comes
// from counting to four. In "(1,2,3,4);(5,6,7)" the last three numbers make no full group and are
// dropped.
TEST(SkinValues, PointListTakesCompleteGroupsOfFour) {
  struct Case {
    const wchar_t* text;
    std::vector<std::vector<int>> want;
  };
  const Case cases[] = {
      {L"(1,2,3,4) (5,6,7,8)", {{1, 2, 3, 4}, {5, 6, 7, 8}}},
      {L"(1,2,3,4);(5,6,7)", {{1, 2, 3, 4}}},
      {L"-1 5 8 0", {{-1, 5, 8, 0}}},
      {L"", {}},
      {L"a b c", {}},
      {L"1\n2\r\n3\t4;5", {{1, 2, 3, 4}}},
  };
  for (const Case& c : cases) {
    // Starts with three entries to show that parsing replaces the list instead of adding to it.
    std::vector<OVPointEntry> list(3);
    EXPECT_EQ(ParsePointList(c.text, &list), static_cast<int>(c.want.size())) << c.text;
    // Must stop the test on a mismatch, as the loop below indexes both lists by the same number.
    ASSERT_EQ(list.size(), c.want.size()) << c.text;
    for (size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ((std::vector<int>{list[i].x, list[i].y, list[i].right, list[i].bottom}), c.want[i]) << c.text;
    }
  }
}

TEST(SkinValues, PolygonPointsFromEdgeDistances) {
  // A left or top of -1 means the point is measured from the opposite edge. In a 200 by 100 area
  // the first entry gives x = 200 - 8 = 192 and y = 5, the second x = 10 and y = 100 - 7 = 93.
  std::vector<OVPointEntry> entries = {{-1, 5, 8, 0}, {10, -1, 0, 7}, {0, 0, 0, 0}};
  std::vector<POINT> points;
  ASSERT_EQ(MakePolygonPoints(&points, entries, RECT{0, 0, 200, 100}), 3);
  EXPECT_EQ(points[0].x, 192);
  EXPECT_EQ(points[0].y, 5);
  EXPECT_EQ(points[1].x, 10);
  EXPECT_EQ(points[1].y, 93);
  EXPECT_EQ(points[2].x, 0);
  EXPECT_EQ(MakePolygonPoints(&points, {}, RECT{0, 0, 1, 1}), 0);
  // Distances from a skin may be anything: the point saturates instead of overflowing.
  std::vector<OVPointEntry> parsed;
  // Saturation happens twice: the parser first limits both long numbers to the int range, then 640
  // minus the lowest int would overflow and stays at 0x7FFFFFFF. For y, 480 - 0x7FFFFFFF still
  // fits and is exact.
  ASSERT_EQ(ParsePointList(L"(-1,-1,-99999999999,99999999999)", &parsed), 1);
  ASSERT_EQ(MakePolygonPoints(&points, parsed, RECT{0, 0, 640, 480}), 1);
  EXPECT_EQ(points[0].x, 0x7FFFFFFF);
  EXPECT_EQ(points[0].y, 480 - 0x7FFFFFFF);
}

// Tokens are numbered from 1, and index 0 fails. The size includes the terminator, so 4 leaves
// room for "abc" and 1 for an empty string; a cut token still counts as success. Adjacent
// separators enclose an empty token, and an empty text has one empty token.
TEST(SkinValues, GetTokenIsBoundedByTheCallersBuffer) {
  struct Case {
    const wchar_t* text;
    int index;
    size_t size;
    bool ok;
    const wchar_t* want;
  };
  const Case cases[] = {
      {L"a,b,c", 1, 16, true, L"a"},        {L"a,b,c", 3, 16, true, L"c"},
      {L"a,b,c", 4, 16, false, L""},        {L"a,,c", 2, 16, true, L""},
      {L"abcdefgh,x", 1, 4, true, L"abc"},  {L"abc", 1, 1, true, L""},
      {L"abc", 0, 16, false, L""},          {L"", 1, 16, true, L""},
  };
  for (const Case& c : cases) {
    wchar_t out[16];
    std::wmemset(out, L'#', 16);
    EXPECT_EQ(GetToken(c.text, out, c.size, L',', c.index), c.ok) << c.text << " " << c.index;
    if (c.ok) {
      EXPECT_STREQ(out, c.want) << c.text;
    }
    // The array has 16 elements, so there is a guard character to look at only when the stated
    // size is smaller.
    if (c.size < 16) {
      EXPECT_EQ(out[c.size], L'#') << "wrote past the buffer: " << c.text;
    }
  }
  int v = 0;
  EXPECT_TRUE(GetIntToken(L"5,-12,x", &v, L',', 2));
  EXPECT_EQ(v, -12);
  // A token that exists but holds no number succeeds with 0; only a missing token, as in the last
  // call, fails.
  EXPECT_TRUE(GetIntToken(L"5,-12,x", &v, L',', 3));
  EXPECT_EQ(v, 0);
  EXPECT_FALSE(GetIntToken(L"5", &v, L',', 2));
}

TEST(SkinValues, ParseDecimalStopsAtTheFirstOtherCharacter) {
  struct Case {
    const wchar_t* text;
    int want;
    bool found;
  };
  const Case cases[] = {{L"  42px", 42, true}, {L"-7", -7, true}, {L"x1", 0, false}, {L"", 0, false},
                        {L"+3", 3, true},      {L"2147483648", 2147483647, true}};
  for (const Case& c : cases) {
    // Starts as the opposite of the expected flag, so the function has to write it in every case.
    bool found = !c.found;
    EXPECT_EQ(ParseDecimal(c.text, &found), c.want) << c.text;
    EXPECT_EQ(found, c.found) << c.text;
  }
}

// Each name between bars is looked up and its bits are joined: 0x40000000 with 0x10000000 gives
// 0x50000000. Blanks around a name are ignored and unknown names add nothing.
TEST_F(SkinValueNames, OptionNamesJoinedByBars) {
  struct Case {
    const wchar_t* text;
    int want;
  };
  const Case cases[] = {
      {L"WS_CHILD|WS_VISIBLE", 0x50000000},
      {L" WS_CHILD | WS_VISIBLE ", 0x50000000},
      {L"WS_CHILD|ws_visible", 0x40000000},  // names are case-sensitive
      {L"5", 0},                             // numbers are not names
      {L"WS_CHILD|NO_SUCH_NAME", 0x40000000},
      {L"OVDIB_IMG_TILEX|OVDIB_IMG_TILEY", 6},
      {L"||", 0},
  };
  // The current value 77 must not show through: with a table present, text without a known name
  // gives 0.
  for (const Case& c : cases) EXPECT_EQ(ParseOptionValue(c.text, 77), c.want) << c.text;
  // A name that runs over the 512-character limit is dropped, one before it counts.
  std::wstring longText = L"WS_CHILD|" + std::wstring(500, L' ') + L"|WS_VISIBLE";
  // WS_CHILD, its bar, 500 blanks and the second bar fill 510 characters, so WS_VISIBLE would run
  // from 511 to 520 and cross the limit.
  EXPECT_EQ(ParseOptionValue(longText.c_str(), 0), 0x40000000);
}

TEST(SkinValues, OptionValueWithoutTableKeepsTheCurrentValue) {
  // Cleared explicitly because this test has no fixture. Without a table the second argument comes
  // back unchanged, unlike the 0 given for unknown names when there is one.
  COVStringAndIntTable::SetInstance(nullptr);
  EXPECT_EQ(ParseOptionValue(L"WS_CHILD", 77), 77);
}

// ---- the ini readers of the legacy support -------------------------------------

class LegacyIni : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = skintest::FreshFolder("legacy");
    // The keys cover the edge cases: values with too few numbers, an empty value that has a filled
    // twin in the fallback section, and a font whose substitute sits under the same keys with
    // ".alternative" added.
    skintest::WriteFile(folder + "/skin.ini",
                        "[main]\r\n"
                        "color=10, 20, 30\r\n"
                        "short=10 20\r\n"
                        "empty=\r\n"
                        "rect=1,2,3,4\r\n"
                        "rect3=1,2,3\r\n"
                        "number=42abc\r\n"
                        "path=bitmaps\\a.png\r\n"
                        "face=  Liberation Sans\t\r\n"
                        "spec=12\r\n"
                        "bold=12, 700, 0, 0, 0\r\n"
                        "clear=12, 400, 0, 0, 0, 0, 5\r\n"
                        "italic=-9.7, 400, 1, 1, 1, 238, -1\r\n"
                        "privface=OrvelSans\r\n"
                        "privspec=14\r\n"
                        "privface.alternative=DejaVu Sans\r\n"
                        "privspec.alternative=15, 700\r\n"
                        "[fallback]\r\n"
                        "onlyhere=yes\r\n"
                        "empty=from fallback\r\n");
    file = skintest::Win(folder + "/skin.ini");
  }
  // The check outlives the fixture and may hold a lambda that refers to a local variable of the
  // test, so it has to be removed here.
  void TearDown() override { SetPrivateFontCheck(nullptr, false); }

  std::string folder;
  std::wstring file;
  COVLegacyIniFileSupport ini;
};

// The given section is asked first, then the fallback section if one is named, and the default
// text is copied last. The result says whether the file supplied the text, so it is false for a
// default even though the buffer is filled.
TEST_F(LegacyIni, StringLookupWithDefaultsAndFallback) {
  struct Case {
    const wchar_t* key;
    const wchar_t* section;
    const wchar_t* fallback;
    bool found;
    const wchar_t* want;
  };
  const Case cases[] = {
      {L"color", L"main", L"", true, L"10, 20, 30"},
      {L"onlyhere", L"main", L"fallback", true, L"yes"},
      {L"onlyhere", L"main", L"", false, L"dflt"},
      {L"missing", L"main", L"fallback", false, L"dflt"},
      {L"empty", L"main", L"", false, L"dflt"},                  // empty counts as missing
      {L"empty", L"main", L"fallback", true, L"from fallback"},  // ... so the fallback answers
      {L"", L"main", L"fallback", false, L"dflt"},
  };
  for (const Case& c : cases) {
    // GetString takes no buffer size, so callers must provide kMaxText characters.
    wchar_t out[COVLegacyIniFileSupport::kMaxText];
    EXPECT_EQ(ini.GetString(out, L"dflt", c.key, c.section, file.c_str(), c.fallback), c.found) << c.key;
    EXPECT_STREQ(out, c.want) << c.key;
  }
}

TEST_F(LegacyIni, DefaultFileAndSectionStandInForEmptyArguments) {
  wchar_t out[COVLegacyIniFileSupport::kMaxText];
  EXPECT_FALSE(ini.GetString(out, L"d", L"color", L"", L"", L""));  // no file at all
  EXPECT_STREQ(out, L"d");
  // From here on, empty file and section arguments mean these two. A name that is given but
  // doesn't exist is not replaced by them.
  ini.SetDefaults(file.c_str(), L"main");
  EXPECT_TRUE(ini.GetString(out, L"d", L"color", L"", L"", L""));
  EXPECT_STREQ(out, L"10, 20, 30");
  EXPECT_FALSE(ini.GetString(out, L"d", L"color", L"nosuch", L"", L""));
  EXPECT_FALSE(ini.GetString(out, L"d", L"color", L"main", L"C:\\no\\such\\file.ini", L""));
  // Null is not the same as empty: a null default text or file name fails, even with defaults set.
  EXPECT_FALSE(ini.GetString(out, nullptr, L"color", L"main", L"", L""));
  EXPECT_FALSE(ini.GetString(out, L"d", L"color", L"main", nullptr, L""));
}

// The result and the output are separate answers. False means the value was missing or incomplete,
// yet the output has still been set, from the partial value or from the default.
TEST_F(LegacyIni, TypedValues) {
  COLORREF color = 0;
  EXPECT_TRUE(ini.GetColorValue(&color, L"0,0,0", L"color", L"main", file.c_str(), L""));
  EXPECT_EQ(color, 0x1E140Au);
  EXPECT_FALSE(ini.GetColorValue(&color, L"0,0,0", L"short", L"main", file.c_str(), L""));
  EXPECT_EQ(color, 0x00140Au);  // set anyway
  EXPECT_FALSE(ini.GetColorValue(&color, L"255,0,0", L"missing", L"main", file.c_str(), L""));
  EXPECT_EQ(color, 0x0000FFu);  // from the default text

  RECT r{};
  EXPECT_TRUE(ini.GetRectValue(&r, L"", L"rect", L"main", file.c_str(), L""));
  EXPECT_EQ(r.right, 3);
  EXPECT_FALSE(ini.GetRectValue(&r, L"", L"rect3", L"main", file.c_str(), L""));
  EXPECT_EQ(r.right, 3);
  // The bottom was 4 after the previous call, so 0 shows that the incomplete rectangle was written
  // in full.
  EXPECT_EQ(r.bottom, 0);

  int n = 0;
  EXPECT_TRUE(ini.GetIntValue(&n, 5, L"number", L"main", file.c_str(), L""));
  EXPECT_EQ(n, 42);
  EXPECT_FALSE(ini.GetIntValue(&n, -5, L"missing", L"main", file.c_str(), L""));
  EXPECT_EQ(n, -5);
}

// The folder and value are simply put together. The folder must therefore bring its own trailing
// separator, or the names run into one, as in the second half.
TEST_F(LegacyIni, PathValueJoinsWithoutSeparator) {
  wchar_t out[COVLegacyIniFileSupport::kMaxText];
  EXPECT_TRUE(ini.GetPathValue(out, L"C:\\Skin\\", L"", L"path", L"main", file.c_str(), L""));
  EXPECT_STREQ(out, L"C:\\Skin\\bitmaps\\a.png");
  EXPECT_TRUE(ini.GetPathValue(out, L"C:\\Skin", L"", L"path", L"main", file.c_str(), L""));
  EXPECT_STREQ(out, L"C:\\Skinbitmaps\\a.png");
}

// Numbers are read by position: height, weight, italic and underline come first, the sixth is the
// character set and the seventh the quality. A fraction is dropped, so -9.7 gives -9. A missing
// character set becomes 1, and a seventh number of -1 gives the same quality, 3, as a height on
// its own. Blanks and the tab around the face name are trimmed.
TEST_F(LegacyIni, FontSpecCases) {
  struct Case {
    const wchar_t* spec;
    LONG height, weight;
    BYTE italic, underline, quality, charset;
  };
  const Case cases[] = {
      {L"spec", 12, 0, 0, 0, 3, 1},     // 12 alone: no antialiasing by default
      {L"bold", 12, 700, 0, 0, 0, 1},   // default quality
      {L"clear", 12, 400, 0, 0, 5, 1},  // CLEARTYPE_QUALITY
      {L"italic", -9, 400, 1, 1, 3, 238},
  };
  for (const Case& c : cases) {
    LOGFONTW f{};
    EXPECT_TRUE(ini.ReadFont(&f, L"", L"", L"face", c.spec, L"main", file.c_str(), L"")) << c.spec;
    EXPECT_STREQ(f.lfFaceName, L"Liberation Sans") << c.spec;
    EXPECT_EQ(f.lfHeight, c.height) << c.spec;
    EXPECT_EQ(f.lfWeight, c.weight) << c.spec;
    EXPECT_EQ(f.lfItalic, c.italic) << c.spec;
    EXPECT_EQ(f.lfUnderline, c.underline) << c.spec;
    EXPECT_EQ(f.lfQuality, c.quality) << c.spec;
    EXPECT_EQ(f.lfCharSet, c.charset) << c.spec;
    EXPECT_EQ(f.lfOutPrecision, 7) << c.spec;
  }
  LOGFONTW f{};
  // Face and spec default independently: the face still comes from the file while the missing spec
  // takes the default "9", and the result is false.
  EXPECT_FALSE(ini.ReadFont(&f, L"Dflt", L"9", L"face", L"nospec", L"main", file.c_str(), L""));
  EXPECT_STREQ(f.lfFaceName, L"Liberation Sans");
  EXPECT_EQ(f.lfHeight, 9);
}

TEST_F(LegacyIni, AlternativeFontOnlyForAnUnusableFace) {
  int asked = 0;
  auto check = [&](bool available) {
    // The callback accepts one face name; the second argument says whether the private fonts can
    // be used. The alternative is taken when the callback accepts the face but the fonts are
    // unavailable or switched off.
    SetPrivateFontCheck(
        [&](const wchar_t* face) {
          ++asked;
          return std::wcscmp(face, L"OrvelSans") == 0;
        },
        available);
  };
  LOGFONTW f{};
  check(false);
  EXPECT_TRUE(ini.GetFontValue(&f, L"", L"", L"privface", L"privspec", L"main", file.c_str(), L""));
  EXPECT_STREQ(f.lfFaceName, L"DejaVu Sans");
  // Face and spec change together: 15 and 700 come from privspec.alternative, not from the 14 in
  // privspec.
  EXPECT_EQ(f.lfHeight, 15);
  EXPECT_EQ(f.lfWeight, 700);

  check(true);  // the private fonts are there: the face is used as written
  EXPECT_TRUE(ini.GetFontValue(&f, L"", L"", L"privface", L"privspec", L"main", file.c_str(), L""));
  EXPECT_STREQ(f.lfFaceName, L"OrvelSans");
  EXPECT_EQ(f.lfHeight, 14);

  // The fonts are available again here, so the switch alone must bring the alternative back.
  check(true);
  SetPrivateFontsSwitchedOff(true);
  EXPECT_TRUE(ini.GetFontValue(&f, L"", L"", L"privface", L"privspec", L"main", file.c_str(), L""));
  EXPECT_STREQ(f.lfFaceName, L"DejaVu Sans");
  // Switched back on because the setting is not part of the fixture and would reach later tests.
  SetPrivateFontsSwitchedOff(false);

  // A usable face never reads the alternative keys.
  EXPECT_TRUE(ini.GetFontValue(&f, L"", L"", L"face", L"bold", L"main", file.c_str(), L""));
  EXPECT_STREQ(f.lfFaceName, L"Liberation Sans");
  // Without this the earlier results could come about with the callback never being asked.
  EXPECT_GT(asked, 0);
}

TEST_F(LegacyIni, LongValuesAreCutAtTheBuffer) {
  const std::string big(1000, 'x');
  skintest::WriteFile(folder + "/long.ini", "[s]\r\nk=" + big + "\r\nface=" + big + "\r\nspec=10\r\n");
  const std::wstring longFile = skintest::Win(folder + "/long.ini");
  // Eight extra characters filled with a marker show whether anything is written behind the
  // kMaxText characters a caller promises.
  wchar_t out[COVLegacyIniFileSupport::kMaxText + 8];
  std::wmemset(out, L'#', COVLegacyIniFileSupport::kMaxText + 8);
  EXPECT_TRUE(ini.GetString(out, L"", L"k", L"s", longFile.c_str(), L""));
  // The 1000 characters are cut to 259 plus the terminator, and the call still succeeds.
  EXPECT_EQ(std::wcslen(out), 259u);
  EXPECT_EQ(out[COVLegacyIniFileSupport::kMaxText], L'#');
  LOGFONTW f{};
  EXPECT_TRUE(ini.ReadFont(&f, L"", L"", L"face", L"spec", L"s", longFile.c_str(), L""));
  // lfFaceName holds 32 characters, so 31 remain beside the terminator.
  EXPECT_EQ(std::wcslen(f.lfFaceName), 31u);
  // Over-long file, section and aux texts are cut, not overrun.
  const std::wstring huge(600, L'y');
  ini.SetAuxText(huge.c_str());
  ini.GetAuxText(out);
  EXPECT_EQ(std::wcslen(out), 259u);
  ini.SetDefaults(huge.c_str(), huge.c_str());
  // The cut default path names no existing file, so the lookup fails in the ordinary way.
  EXPECT_FALSE(ini.GetString(out, L"", L"k", L"", L"", L""));
}

TEST_F(LegacyIni, AttachedReaderAnswersInsteadOfTheFile) {
  COVIniFileReader reader;
  ASSERT_TRUE(reader.LoadFromText(L"[main]\r\ncolor=1,2,3\r\n"));
  // The file path is still passed and its colour is 10, 20, 30, so 0x030201 can only have come
  // from the reader.
  ini.AttachReader(&reader);
  COLORREF c = 0;
  EXPECT_TRUE(ini.GetColorValue(&c, L"", L"color", L"main", file.c_str(), L""));
  EXPECT_EQ(c, 0x030201u);
  // The reader is a local and goes before the fixture's ini object, which must not keep pointing
  // to it.
  ini.AttachReader(nullptr);
}

// ---- shared readers and files -------------------------------------------------------

TEST(SharedIniReaders, CachedByPathAndReloadable) {
  // The cache is shared by the whole program; it is emptied before and after, so the tests don't
  // depend on their order.
  ClearSharedIniReaders();
  const std::string folder = skintest::FreshFolder("shared");
  skintest::WriteFile(folder + "/a.ini", "[s]\r\nk=1\r\n");
  const std::wstring path = skintest::Win(folder + "/a.ini");
  SharedIniReader first = OpenSharedIniReader(path.c_str(), false);
  ASSERT_TRUE(first);
  EXPECT_EQ(OpenSharedIniReader(path.c_str(), false).get(), first.get());
  skintest::WriteFile(folder + "/a.ini", "[s]\r\nk=2\r\n");
  // The file's text is remembered apart from its reader. It is forgotten first, and then the true
  // argument asks for a new reader in place of the cached one.
  ForgetIniFileText(path.c_str());
  SharedIniReader again = OpenSharedIniReader(path.c_str(), true);
  ASSERT_TRUE(again);
  EXPECT_NE(again.get(), first.get());
  EXPECT_EQ(ReadIniIntValue(again.get(), L"s", L"k", 0), 2);
  EXPECT_FALSE(OpenSharedIniReader(skintest::Win(folder + "/missing.ini").c_str(), false));
  // Pinning succeeds only for a reader that is in the cache, so the result also tells whether it
  // is still there.
  EXPECT_TRUE(PinSharedIniReader(again.get(), true));
  EXPECT_FALSE(PinSharedIniReader(first.get(), true));  // dropped by the reload
  // A limit that is too small is refused; 0x80000 is accepted.
  EXPECT_FALSE(SetSharedIniReaderLimit(0x1000));
  EXPECT_TRUE(SetSharedIniReaderLimit(0x80000));
  ClearSharedIniReaders();
}

// Opens twelve large files under a limit of 0x80000 bytes, so that opening later ones pushes out
// earlier ones. The first is pinned at once, which makes it the oldest and yet the one that has to
// stay.
TEST(SharedIniReaders, TrimmingDropsTheOldestUnpinnedReaders) {
  ClearSharedIniReaders();
  ASSERT_TRUE(SetSharedIniReaderLimit(0x80000));
  const std::string folder = skintest::FreshFolder("trim");
  std::string body = "[s]\r\n";
  for (int i = 0; i < 3000; ++i) body += "key" + std::to_string(i) + "=some value of the line " + std::to_string(i) + "\r\n";
  std::vector<SharedIniReader> opened;
  for (int i = 0; i < 12; ++i) {
    const std::string name = folder + "/f" + std::to_string(i) + ".ini";
    skintest::WriteFile(name, body);
    opened.push_back(OpenSharedIniReader(skintest::Win(name).c_str(), false));
    ASSERT_TRUE(opened.back());
    if (i == 0) {
      // Pinned before the next file is opened; later it might already have been dropped.
      ASSERT_TRUE(PinSharedIniReader(opened.back().get(), true));
    }
  }
  // Guards the test itself: each reader must use at least 43691 bytes, since 12 of them have to
  // exceed the 524288 of the limit. Otherwise nothing needs dropping and the checks below would
  // say nothing about trimming.
  ASSERT_GT(opened[0]->GetMemoryUse(false) * 12, 0x80000u) << "fixture too small to trim";
  EXPECT_LT(SharedIniReaderCount(), 12u);
  // Unpinning serves as a lookup here: it returns true for a reader still in the cache and false
  // for one that was dropped.
  EXPECT_TRUE(PinSharedIniReader(opened[0].get(), false)) << "the pinned reader was dropped";
  EXPECT_FALSE(PinSharedIniReader(opened[1].get(), false)) << "the oldest unpinned reader was kept";
  ClearSharedIniReaders();
}

// The skin's own folder is tried first, then the search folders. Dots inside a relative path are
// resolved, even through a folder "sub" that doesn't exist, as long as the result stays within the
// skin folder.
TEST(SkinFiles, ResolveFilePathStaysInsideItsFolders) {
  const std::string root = skintest::FreshFolder("resolve");
  skintest::WriteFile(root + "/skin/a.bmp", "x");
  skintest::WriteFile(root + "/extra/b.bmp", "x");
  // Lies beside both folders and really exists, so a path that climbed out would be found and fail
  // the test.
  skintest::WriteFile(root + "/secret.bmp", "x");
  const std::wstring skin = skintest::Win(root + "/skin");
  const std::vector<std::wstring> search = {skintest::Win(root + "/extra")};
  EXPECT_EQ(std::wstring(ResolveFilePath(skin.c_str(), L"a.bmp", search)), skintest::Win(root + "/skin/a.bmp"));
  EXPECT_EQ(std::wstring(ResolveFilePath(skin.c_str(), L"b.bmp", search)), skintest::Win(root + "/extra/b.bmp"));
  EXPECT_EQ(std::wstring(ResolveFilePath(skin.c_str(), L"sub\\..\\a.bmp", search)),
            skintest::Win(root + "/skin/a.bmp"));
  const std::wstring escaped = static_cast<const wchar_t*>(ResolveFilePath(skin.c_str(), L"..\\secret.bmp", search));
  // Checks only that the returned path leads to no file, not what its text is. The narrowed copy
  // is there for the failure message.
  EXPECT_FALSE(SkinFileExists(escaped.c_str())) << std::string(escaped.begin(), escaped.end());
  EXPECT_FALSE(SkinFileExists(ResolveFilePath(skin.c_str(), L"none.bmp", search)));
}

}  // namespace
