#include "skin/drawing/UILanguage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "foundation/OvPath.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/text/FontEngine.h"
#include "platform/win32/nls/Locale.h"
#include "skin/drawing/tests/SkinFixtureFiles.h"

namespace {

class Language : public ::testing::Test {
 protected:
  void TearDown() override {
    sonvera::win32::SetDefaultLangId(0);
    SetUILanguage(L"de_DE");
    ClearSkinFontCache();
  }
};

TEST_F(Language, CodeHelpers) {
  EXPECT_EQ(CanonicalLanguageCode(L"DE_de"), L"de_DE");
  EXPECT_EQ(CanonicalLanguageCode(L"EN"), L"en");
  EXPECT_EQ(LanguagePart(L"pt_BR"), L"pt");
  EXPECT_EQ(CountryPart(L"pt_BR"), L"BR");
  EXPECT_EQ(LanguagePart(L"pt"), L"");
  EXPECT_EQ(CountryPart(L"pt"), L"");
  EXPECT_EQ(JoinLanguageCode(L"fr", L"CA"), L"fr_CA");
  EXPECT_EQ(CrtLanguageName(L"DE_de"), L"deu");
  EXPECT_EQ(CrtLanguageName(L"sl_SI"), L"enu");
  EXPECT_EQ(CrtLanguageName(L"xx_YY"), L"");
  EXPECT_EQ(PrimaryLangId(0x0C07), 0x07);
}

TEST_F(Language, CodesAndIdentifiers) {
  EXPECT_EQ(CodeFromLangId(0x0407), L"de_DE");
  EXPECT_EQ(CodeFromLangId(0x0809), L"en_UK");  // GB is written UK
  EXPECT_EQ(CodeFromLangId(0x7FFF), L"");
  EXPECT_EQ(LangIdFromCode(L"de_DE"), 0x0407);
  EXPECT_EQ(LangIdFromCode(L"DE_de"), 0x0407);
  EXPECT_EQ(LangIdFromCode(L"en_UK"), 0x0809);
  EXPECT_EQ(LangIdFromCode(L"xx_YY"), 0);
  EXPECT_EQ(LangIdFromCode(L""), 0);
  // Only the language part matches: the default sub-language of it.
  EXPECT_EQ(LangIdFromCode(L"fr_XX"), 0x040C);
}

TEST_F(Language, NormalizeCases) {
  ASSERT_TRUE(sonvera::win32::SetDefaultLangId(0x0409));
  struct Case {
    const wchar_t* code;
    const wchar_t* want;
  };
  const Case cases[] = {
      {L"d", L"de_DE"},    {L"D", L"de_DE"},     {L"DE_de", L"de_DE"}, {L"uk", L"en_UK"},
      {L"JP", L"ja_JP"},   {L"fl", L"en_US"},    {L"fr_FR", L"fr_FR"}, {L"nonsense", L"en_US"},
      {L"", L"en_US"},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeLanguageCode(c.code), c.want) << c.code;
}

TEST_F(Language, UnknownCodeFallsBackToTheUsersLanguage) {
  struct Case {
    LANGID user;
    const wchar_t* want;
  };
  const Case cases[] = {
      {0x0C07, L"de_DE"},  // German (Austria) reduced to its primary language
      {0x0C0C, L"fr_CA"},  // 3084 is kept as it is
      {0x0809, L"en_UK"},  // 2057 is kept
      {0x0807, L"de_DE"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(sonvera::win32::SetDefaultLangId(c.user)) << std::hex << c.user;
    EXPECT_EQ(NormalizeLanguageCode(L"zz_ZZ"), c.want) << std::hex << c.user;
  }
}

TEST_F(Language, SetUILanguageDerivesTheState) {
  struct Case {
    const wchar_t* code;
    const wchar_t* normal;
    LANGID id;
    UINT codePage;
    BYTE charSet;
    int word, bit;
  };
  const Case cases[] = {
      {L"D", L"de_DE", 0x0407, 1252, 0, 0, 0},
      {L"ru_RU", L"ru_RU", 0x0419, 1251, 204, 0, 2},
      {L"ja_JP", L"ja_JP", 0x0411, 932, 128, 0, 17},
      {L"pl", L"pl_PL", 0x0415, 1250, 238, 0, 1},
  };
  for (const Case& c : cases) {
    SetUILanguage(c.code);
    EXPECT_EQ(GetUILanguage(), c.normal) << c.code;
    EXPECT_EQ(GetUILangID(), c.id) << c.code;
    EXPECT_EQ(GetUICodePage(), c.codePage) << c.code;
    EXPECT_EQ(GetUICharSet(), c.charSet) << c.code;
    int word = -2, bit = -2;
    GetUICodePageBit(&word, &bit);
    EXPECT_EQ(word, c.word) << c.code;
    EXPECT_EQ(bit, c.bit) << c.code;
  }
  EXPECT_EQ(CodePageSignatureBit(437), 63);
  EXPECT_EQ(CodePageSignatureBit(65001), -1);
}

TEST_F(Language, LocalizedFileLookupOrder) {
  const std::string folder = skintest::FreshFolder("localized");
  const std::wstring base = skintest::Win(folder + "/skin.ini");
  struct Case {
    std::vector<std::string> present;
    const char* want;  // null: not found
  };
  const Case cases[] = {
      {{"skin_en_US.ini", "skin_en.ini", "skin_US.ini"}, "skin_en_US.ini"},
      {{"skin_en.ini", "skin_US.ini"}, "skin_en.ini"},
      {{"skin_US.ini"}, "skin_US.ini"},
      {{"skin.ini", "skin_fr.ini", "skin_en_UK.ini"}, nullptr},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const std::string& name : c.present) skintest::WriteFile(folder + "/" + name, "x");
    std::wstring path = base;
    const bool found = FindLocalizedFile(&path, L"en_US");
    EXPECT_EQ(found, c.want != nullptr) << c.present.size();
    EXPECT_EQ(path, c.want ? skintest::Win(folder + "/" + c.want) : base);
  }
}

TEST_F(Language, BareFileNameIsLookedUpInTheProgramFolder) {
  const std::wstring programFolder = static_cast<const wchar_t*>(OvOSAL::OvPath(OvOSAL::OvPath::eApplicationFolder));
  std::string hostFolder;
  ASSERT_TRUE(sonvera::win32::MapToHostPath(programFolder, sonvera::win32::MapPurpose::Existing, hostFolder));
  const std::string stem = "skinlocal" + std::to_string(std::hash<std::string>{}(sonvera::testing::TestRoot()) % 100000);
  const std::string host = hostFolder + "/" + stem + "_de.ini";
  skintest::WriteFile(host, "x");
  std::wstring path(stem.begin(), stem.end());
  path += L".ini";
  EXPECT_TRUE(FindLocalizedFile(&path, L"de_DE"));
  EXPECT_EQ(path, skintest::Win(host));
  std::filesystem::remove(host);
}

TEST_F(Language, SkinFontWithoutFaceOrLanguageIsLeftAlone) {
  SetUILanguage(L"de_DE");
  LOGFONTW font{};
  font.lfCharSet = 77;
  EXPECT_FALSE(CreateSkinFont(nullptr, &font, true, nullptr, 0));
  EXPECT_EQ(font.lfCharSet, 77);
}

TEST_F(Language, SkinFontGetsTheLanguagesCharacterSet) {
  SetUILanguage(L"ru_RU");
  LOGFONTW font{};
  wcscpy(font.lfFaceName, L"DejaVu Sans");
  font.lfHeight = -12;
  font.lfWeight = 400;
  EXPECT_TRUE(CreateSkinFont(nullptr, &font, true, nullptr, 0));
  EXPECT_STREQ(font.lfFaceName, L"DejaVu Sans");
  EXPECT_EQ(font.lfCharSet, 204);
  // Without the flag the character set stays.
  font.lfCharSet = 0;
  EXPECT_TRUE(CreateSkinFont(nullptr, &font, false, nullptr, 0));
  EXPECT_EQ(font.lfCharSet, 0);
}

// A face that lacks a code page is replaced by an installed face that has
// it; with no face at all having it, the font keeps its face.
TEST_F(Language, SubstituteFaceForAMissingCodePage) {
  SetUILanguage(L"de_DE");
  std::map<std::wstring, sonvera::gdi::text::FontSignature> faces;
  for (const auto& f : sonvera::gdi::text::EnumerateFamilies(nullptr, DEFAULT_CHARSET))
    if (f.fontType & TRUETYPE_FONTTYPE) faces[f.logFont.lfFaceName] = f.signature;
  const UINT pages[] = {1250, 1251, 1253, 1254, 1255, 1256, 1257, 1258, 874, 932, 936, 949, 950};
  auto has = [](const sonvera::gdi::text::FontSignature& s, UINT cp) {
    const int bit = CodePageSignatureBit(cp);
    return bit >= 0 && ((s.fsCsb[bit / 32] >> (bit % 32)) & 1u) != 0;
  };
  bool tried = false;
  for (UINT cp : pages) {
    std::set<std::wstring> covering;
    for (const auto& [face, sig] : faces)
      if (has(sig, cp)) covering.insert(face);
    for (const auto& [face, sig] : faces) {
      if (has(sig, cp) || face.size() > 31) continue;
      LOGFONTW font{};
      wcscpy(font.lfFaceName, face.c_str());
      font.lfHeight = -12;
      font.lfWeight = 400;
      const bool ok = CreateSkinFont(nullptr, &font, true, &cp, 0);
      if (covering.empty()) {
        EXPECT_FALSE(ok) << cp;
        EXPECT_EQ(std::wstring(font.lfFaceName), face);
      } else {
        EXPECT_TRUE(ok) << cp;
        EXPECT_TRUE(covering.count(font.lfFaceName)) << cp;
        tried = true;
      }
      EXPECT_EQ(font.lfCharSet, CharSetFromCodePage(cp));
      break;
    }
    if (tried) break;
  }
  if (!tried) GTEST_SKIP() << "no installed face lacks a code page another face has";
}

TEST(TextException, MessageIsFormattedAndCut) {
  COVTextException e(L"%ls %d", L"bad value", 42);
  EXPECT_EQ(e.GetMessage(), L"bad value 42");
  const std::wstring big(600, L'a');
  COVTextException cut(L"%ls", big.c_str());
  EXPECT_EQ(cut.GetMessage(), std::wstring(511, L'a'));
  COVTextException copy = cut;
  EXPECT_EQ(copy.GetMessage().size(), 511u);
}

}  // namespace
