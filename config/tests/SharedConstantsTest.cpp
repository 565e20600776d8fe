#include "config/SharedConstants.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <set>
#include <string>

using namespace OvConstants;

namespace {

struct Spelling {
  const wchar_t* actual;
  const wchar_t* expected;
};

TEST(SharedConstants, NamesAreSpelledAsOtherProgramsAndFilesExpect) {
  const Spelling cases[] = {
      {kCrmIniFileName, L"crm.ini"},
      {kCrmDatFileName, L"crm.dat"},
      {kDebugIniFileName, L"debug.ini"},
      {kDefaultHelpTopic, L"VORNI"},
      {Playlist::kTrackList, L"trackList"},
      {Playlist::kOwnTrackList, L"tracklist"},
      {Playlist::kVolumeName, L"volume_name"},
      {Playlist::kDuration, L"duration"},
      {OVC3::kKey, L"SOFTWARE\\Orvel\\Common\\OVC3"},
      {OVC3::kKey64, L"SOFTWARE\\Wow6432Node\\Orvel\\Common\\OVC3"},
      {OVC3::kThumbnailKey, L"SOFTWARE\\Orvel\\Common\\OVC3\\Thumbnail"},
      {OVC3::kMainValues[4], L"AutoCleanMaxDirSize"},
      {OVC3::kDatabaseLocationValue, L"DBLocation"},
      {OVC3::kPictureValues[0], L"JPGQuality"},
      {OVC3::kCacheFileName, L"Cache.ovc3"},
      {kTooltipDefaultSkinFile, L"Bitmaps\\Default\\surface.ini"},
      {kBurnListTocFileName, L"ListName.tcx"},
      {kLibraryUnknownValueText, L"<unknown value>"},
  };
  for (const Spelling& c : cases) EXPECT_STREQ(c.actual, c.expected);
  EXPECT_EQ(kWebRadioRegionTextLength, 6);
}

TEST(SharedConstants, MarkupKeywordsKeepTheirCaseAndMapperFlags) {
  std::set<std::wstring> seen;
  int read = 0;
  for (const MarkupKeyword& k : kMarkupKeywords) {
    ASSERT_NE(k.name, nullptr);
    EXPECT_TRUE(seen.insert(k.name).second) << "duplicate keyword";
    read += k.readByMapper;
  }
  EXPECT_EQ(seen.size(), kMarkupKeywordCount);
  EXPECT_EQ(read, 21);
  auto find = [](const wchar_t* name) -> const MarkupKeyword* {
    for (const MarkupKeyword& k : kMarkupKeywords)
      if (std::wcscmp(k.name, name) == 0) return &k;
    return nullptr;
  };
  ASSERT_NE(find(L"NavigateURL"), nullptr);
  ASSERT_NE(find(L"Content"), nullptr);
  EXPECT_EQ(find(L"navigateurl"), nullptr);  // compared as written
  EXPECT_TRUE(find(L"bottom")->readByMapper);
  EXPECT_FALSE(find(L"top")->readByMapper);
  EXPECT_FALSE(find(L"lightblue")->readByMapper);
}

TEST(SharedConstants, OwnPlaylistTrackCarriesElevenFieldsEndingWithLength) {
  EXPECT_STREQ(Playlist::kOwnTrackNames[0], L"ovid");
  EXPECT_STREQ(Playlist::kOwnTrackNames[9], L"region");
  EXPECT_STREQ(Playlist::kOwnTrackNames[10], L"length");
  EXPECT_STREQ(Playlist::kBaseTrackNames[3], L"location");
}

TEST(SharedConstants, CoverCacheKeyFollowsTheSystemBitness) {
  EXPECT_STREQ(OVC3::MainKeyFor(true), OVC3::kKey64);
  EXPECT_STREQ(OVC3::MainKeyFor(false), OVC3::kKey);
  // This system is 64-bit.
  EXPECT_STREQ(OVC3::MainKey(), OVC3::kKey64);
}

TEST(SharedConstants, NumbersHaveTheirSinglePrecisionValues) {
  unsigned bits = 0;
  std::memcpy(&bits, &kReverbEpsilon, sizeof(bits));
  EXPECT_EQ(bits, 0x2EDBE6FFu);
  EXPECT_FLOAT_EQ(kInverseSqrt2, 0.70710677f);
  EXPECT_FLOAT_EQ(kLog10Of2, 0.30103f);
  EXPECT_EQ(kTwoToThe32, 4294967296.0);
}

TEST(SharedConstants, DialogFontSubstitutionByMode) {
  struct Case {
    int mode;
    DWORD check;
    bool substitutes;
  } cases[] = {{-1, 2, false}, {-1, 1, false}, {0, 2, true}, {0, 1, false}, {1, 1, true}, {5, 2, true}};
  for (const Case& c : cases)
    EXPECT_EQ(ShouldSubstituteDialogFont(c.mode, kDialogFontLanguageMask, c.check), c.substitutes)
        << "mode " << c.mode << " check " << c.check;
  struct Locale {
    LCID lcid;
    DWORD check;
  } locales[] = {{0x0407, 1}, {0x0409, 1}, {0x0411, 2}, {0x0412, 2}, {0x0804, 2}, {0x0404, 2}, {0x0C04, 2}};
  for (const Locale& l : locales) EXPECT_EQ(DialogFontLanguageCheck(l.lcid), l.check) << std::hex << l.lcid;
  DWORD system = DialogFontLanguageCheck();
  EXPECT_TRUE(system == 1 || system == 2);
  EXPECT_STREQ(kDialogFontFace, L"Tahoma");
  EXPECT_EQ(kDialogFontSize, 8);
}

}  // namespace
