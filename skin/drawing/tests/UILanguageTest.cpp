/*
 * Checks how language codes are split, normalised and mapped to language ids, code pages and
 * character sets, and how localized files and skin fonts are chosen from them. Most tests walk a
 * table of inputs and expected results. SetUILanguage, the default language id and the interface
 * code page are state that outlives a call, so some tables depend on the order of their rows and
 * the fixture puts the language settings back after each test. Fake locale data replaces the
 * system's where a special code page is needed.
 */
#include "skin/drawing/UILanguage.h"

#include "skin/drawing/SkinText.h"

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
  // The user language, the UI language and the font cache all outlive a test; without this reset
  // the result of a test would depend on which one ran before it.
  void TearDown() override {
    sonvera::win32::SetDefaultLangId(0);
    SetUILanguage(L"de_DE");
    ClearSkinFontCache();
  }
};

TEST_F(Language, LocaleCodeFunctions) {
  struct Case {
    const wchar_t* code;
    const wchar_t* language;
    const wchar_t* country;
    const wchar_t* normal;
  };
  // The split is at the first underscore, so "a_b_c" gives "a" and "b_c". Without an underscore
  // both parts are empty and "en" normalises to a bare "_". Normalising lowers the language and
  // raises the country.
  const Case cases[] = {
      {L"DE_de", L"DE", L"de", L"de_DE"}, {L"pt_BR", L"pt", L"BR", L"pt_BR"}, {L"en", L"", L"", L"_"},
      {L"a_b_c", L"a", L"b_c", L"a_B_C"}, {L"_x", L"", L"x", L"_X"},        {L"", L"", L"", L"_"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetLocaleLanguage(c.code), c.language) << c.code;
    EXPECT_EQ(GetLocaleCountry(c.code), c.country) << c.code;
    EXPECT_EQ(NormalizeLocaleCode(c.code), c.normal) << c.code;
  }
  EXPECT_EQ(MakeLocaleCode(L"fr", L"CA"), L"fr_CA");
  EXPECT_EQ(MakeLocaleCode(L"", L""), L"_");
}

TEST_F(Language, RuntimeLanguageCodeIsAnExactLookup) {
  struct Case {
    const wchar_t* code;
    const wchar_t* want;
  };
  // Neither case nor a trailing space is forgiven, and an unlisted code gives an empty string.
  // sl_SI is listed and maps to English, which is not the same as being unknown.
  const Case cases[] = {
      {L"de_DE", L"deu"}, {L"de_de", L""},    {L"DE_DE", L""},    {L"sl_SI", L"enu"}, {L"en_II", L"eng"},
      {L"zh_TW", L"cht"}, {L"en_UK", L"eng"}, {L"en_US", L"enu"}, {L"ko_KR", L"kor"}, {L"cs_CZ", L"csy"},
      {L"ru_RU", L"rus"}, {L"nb_NO", L"nor"}, {L"xx_YY", L""},    {L"de_DE ", L""},   {L"de", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(GetRuntimeLanguageCode(c.code), c.want) << c.code;
}

TEST_F(Language, PrimaryLanguage) {
  EXPECT_EQ(GetPrimaryLanguage(0x0407), 0x07);
  // The primary language is the low ten bits: 0x0C07 & 0x3FF = 0x07, the same as for 0x0407.
  EXPECT_EQ(GetPrimaryLanguage(0x0C07), 0x07);
  SetUILanguage(L"ja_JP");
  // An id of 0 stands for the current UI language: ja_JP has id 0x0411, whose low ten bits are
  // 0x11.
  EXPECT_EQ(GetPrimaryLanguage(0), 0x11);
  SetUILanguage(L"ru_RU");
  EXPECT_EQ(GetPrimaryLanguage(0), 0x19);
}

TEST_F(Language, CodePageTable) {
  struct Case {
    UINT codePage;
    int bit;
  };
  // Code page 0 finds the first empty entry, bit 9, and -1 means not in the table. Bits from 32 on
  // lie in the second 32-bit word of a font signature.
  const Case cases[] = {{1252, 0}, {1250, 1}, {1258, 8}, {0, 9},     {874, 16},   {1361, 21},
                        {869, 48}, {437, 63}, {850, 62}, {775, 59},  {65001, -1}, {1200, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(FindCodePageBit(c.codePage), c.bit) << c.codePage;
    // The way back is checked only for bits above 0, which leaves out the -1 rows and also 1252 at
    // bit 0.
    if (c.bit > 0) {
      EXPECT_EQ(CodePageOfSignatureBit(c.bit), c.codePage) << c.codePage;
    }
  }
  // 1258 stands in the table twice, at bits 8 and 47. The search by code page returns the first,
  // but both bits lead back to 1258.
  EXPECT_EQ(CodePageOfSignatureBit(47), 1258u);
  // An empty entry and an index outside 0 to 63 both give 0, so a caller cannot tell them apart by
  // the result.
  EXPECT_EQ(CodePageOfSignatureBit(31), 0u);
  EXPECT_EQ(CodePageOfSignatureBit(64), 0u);
  EXPECT_EQ(CodePageOfSignatureBit(-1), 0u);
  BYTE cs = 99;
  EXPECT_TRUE(CharSetOfCodePage(1251, &cs));
  EXPECT_EQ(cs, 204);
  EXPECT_FALSE(CharSetOfCodePage(437, &cs));
  EXPECT_EQ(cs, 204);  // unchanged on failure
  UINT cp = 0;
  EXPECT_TRUE(CodePageOfCharSet(128, &cp));
  EXPECT_EQ(cp, 932u);
}

// Fake locales: 0x0001 has no ANSI code page ("0") and OEM code page 1,
// 0x0002 ANSI "0" and OEM 437, 0x0003 fails both reads, 0x0004 ANSI 65001,
// 0x0005 ANSI 1258.
int FakeLocaleInfo(LCID lcid, DWORD type, LPWSTR buffer, int size) {
  const LANGID id = static_cast<LANGID>(lcid & 0xFFFF);
  const wchar_t* text = nullptr;
  if (id == 0x0001) text = type == LOCALE_IDEFAULTANSICODEPAGE ? L"0" : L"1";
  if (id == 0x0002) text = type == LOCALE_IDEFAULTANSICODEPAGE ? L"0" : L"437";
  if (id == 0x0004) text = type == LOCALE_IDEFAULTANSICODEPAGE ? L"65001" : L"1";
  if (id == 0x0005) text = type == LOCALE_IDEFAULTANSICODEPAGE ? L"1258" : L"1258";
  if (id == 0x0003) return 0;
  if (text == nullptr) return GetLocaleInfoW(lcid, type, buffer, size);
  wcsncpy(buffer, text, static_cast<size_t>(size));
  // GetLocaleInfoW counts the terminating null in its result, and 0 means failure, so the fake
  // keeps to both.
  return static_cast<int>(wcslen(text)) + 1;
}

// The interface state starts at code page 0, bit 0/0, DEFAULT_CHARSET; a
// language without an ANSI code page keeps the previous one, and with none
// before takes the OEM code page unless that reads 1.
TEST_F(Language, InterfaceCodePageUpdates) {
  // Earlier calls of SetUILanguage may have left a code page behind, and the checks below expect
  // the starting state.
  ResetInterfaceCodePage();
  SetInterfaceLocaleInfoSource(&FakeLocaleInfo);
  // -2 is neither a valid index nor the -1 for "not found", so an output that was not written
  // would be noticed.
  int word = -2, bit = -2;
  GetInterfaceCodePageBit(&word, &bit);
  EXPECT_EQ(GetInterfaceCodePage(), 0u);
  EXPECT_EQ(word, 0);
  EXPECT_EQ(bit, 0);
  EXPECT_EQ(GetInterfaceCharSet(), DEFAULT_CHARSET);
  struct Case {
    bool reset;
    LANGID id;
    UINT codePage;
    int word, bit, charSet;
  };
  // The rows run in order and each starts from the state the one before it left, unless reset is
  // set. Moving a row changes what "keeps the previous one" means for its neighbours. Code page
  // 437 is bit 63, given as word 1 and bit 31 (32 + 31).
  const Case cases[] = {
      {false, 0x0419, 1251, 0, 2, 204},  // Russian
      {false, 0x0001, 1251, 0, 2, 204},  // ANSI 0 keeps the previous code page
      {false, 0x0411, 932, 0, 17, 128},
      {false, 0x0005, 1258, 0, 8, 163},  // the first 1258 entry, not bit 47
      {false, 0x0003, 1258, 0, 8, 163},  // failed reads change nothing
      {false, 0x0004, 65001, -1, -1, 163},  // not in the table; charset unknown: kept
      {true, 0x0001, 0, 0, 9, DEFAULT_CHARSET},  // OEM 1 refused; 0 meets the first empty entry
      {true, 0x0002, 437, 1, 31, DEFAULT_CHARSET},  // the OEM code page; no GDI charset for it
      {false, 0x0407, 1252, 0, 0, 0},
  };
  for (const Case& c : cases) {
    if (c.reset) ResetInterfaceCodePage();
    UpdateInterfaceCodePage(c.id);
    GetInterfaceCodePageBit(&word, &bit);
    EXPECT_EQ(GetInterfaceCodePage(), c.codePage) << std::hex << c.id;
    EXPECT_EQ(word, c.word) << std::hex << c.id;
    EXPECT_EQ(bit, c.bit) << std::hex << c.id;
    EXPECT_EQ(GetInterfaceCharSet(), c.charSet) << std::hex << c.id;
  }
  // TearDown does not put this source back, so the test does it itself. The checks above are
  // EXPECTs, which do not leave the body early.
  SetInterfaceLocaleInfoSource(nullptr);
}

TEST_F(Language, CodesAndIdentifiers) {
  EXPECT_EQ(CodeFromLangId(0x0407), L"de_DE");
  EXPECT_EQ(CodeFromLangId(0x0809), L"en_UK");  // GB is written UK
  EXPECT_EQ(CodeFromLangId(0x7FFF), L"");
  EXPECT_EQ(LangIdFromCode(L"de_DE"), 0x0407);
  // Unlike the runtime code lookup, this one ignores case.
  EXPECT_EQ(LangIdFromCode(L"DE_de"), 0x0407);
  EXPECT_EQ(LangIdFromCode(L"en_UK"), 0x0809);
  EXPECT_EQ(LangIdFromCode(L"xx_YY"), 0);
  EXPECT_EQ(LangIdFromCode(L""), 0);
  // Only the language part matches: the default sub-language of it.
  EXPECT_EQ(LangIdFromCode(L"fr_XX"), 0x040C);
}

TEST_F(Language, NormalizeCases) {
  // Fixes the user's language to US English, so that codes which are not recognised give en_US on
  // any machine.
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
  // Most ids are cut to their primary language: 0x0C07 and 0x0807 both become German and give
  // de_DE. The two exceptions keep their country, or they would turn into fr_FR and en_US.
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
  // One call has to set all of these values together. "pl" shows the whole chain: pl_PL, id
  // 0x0415, code page 1250, character set 238, bit 1.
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
}

TEST_F(Language, LocalizedFileLookupOrder) {
  const std::string folder = skintest::FreshFolder("localized");
  const std::wstring base = skintest::Win(folder + "/skin.ini");
  struct Case {
    std::vector<std::string> present;
    const char* want;  // null: not found
  };
  // The full code is tried first, then the language, then the country. The plain skin.ini does not
  // count as a match, so the last row reports failure although that file exists.
  const Case cases[] = {
      {{"skin_en_US.ini", "skin_en.ini", "skin_US.ini"}, "skin_en_US.ini"},
      {{"skin_en.ini", "skin_US.ini"}, "skin_en.ini"},
      {{"skin_US.ini"}, "skin_US.ini"},
      {{"skin.ini", "skin_fr.ini", "skin_en_UK.ini"}, nullptr},
  };
  for (const Case& c : cases) {
    // Files left from the row before would be found first and hide the lower steps of the order.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const std::string& name : c.present) skintest::WriteFile(folder + "/" + name, "x");
    std::wstring path = base;
    const bool found = FindLocalizedFile(&path, L"en_US");
    EXPECT_EQ(found, c.want != nullptr) << c.present.size();
    // The path is rewritten only on success; after a failure the caller still has the name it
    // passed in.
    EXPECT_EQ(path, c.want ? skintest::Win(folder + "/" + c.want) : base);
  }
}

TEST_F(Language, BareFileNameIsLookedUpInTheProgramFolder) {
  const std::wstring programFolder = static_cast<const wchar_t*>(OvOSAL::OvPath(OvOSAL::OvPath::eApplicationFolder));
  std::string hostFolder;
  ASSERT_TRUE(sonvera::win32::MapToHostPath(programFolder, sonvera::win32::MapPurpose::Existing, hostFolder));
  // The program folder is not a fresh test folder, so the name carries a hash of the test root to
  // keep runs with different roots apart. The remainder limits it to five digits.
  const std::string stem = "skinlocal" + std::to_string(std::hash<std::string>{}(sonvera::testing::TestRoot()) % 100000);
  const std::string host = hostFolder + "/" + stem + "_de.ini";
  skintest::WriteFile(host, "x");
  // The stem holds only ASCII characters, so widening it one char at a time is enough.
  std::wstring path(stem.begin(), stem.end());
  path += L".ini";
  EXPECT_TRUE(FindLocalizedFile(&path, L"de_DE"));
  EXPECT_EQ(path, skintest::Win(host));
  // Nothing else clears the program folder, so the file has to be removed here.
  std::filesystem::remove(host);
}

TEST_F(Language, SkinFontWithoutFaceOrLanguageIsLeftAlone) {
  SetUILanguage(L"de_DE");
  LOGFONTW font{};
  // A marker value: finding 77 again proves that the refused call did not touch the character set,
  // even though the flag asked for it.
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
  // Keyed by face name, so a family listed several times keeps the signature seen last. Fonts that
  // are not TrueType are left out.
  std::map<std::wstring, sonvera::gdi::text::FontSignature> faces;
  for (const auto& f : sonvera::gdi::text::EnumerateFamilies(nullptr, DEFAULT_CHARSET))
    if (f.fontType & TRUETYPE_FONTTYPE) faces[f.logFont.lfFaceName] = f.signature;
  const UINT pages[] = {1250, 1251, 1253, 1254, 1255, 1256, 1257, 1258, 874, 932, 936, 949, 950};
  auto has = [](const sonvera::gdi::text::FontSignature& s, UINT cp) {
    const int bit = FindCodePageBit(cp);
    // The bit number is split into a word and a position: code page 932 is bit 17, so word 0 is
    // shifted right by 17.
    return bit >= 0 && ((s.fsCsb[bit / 32] >> (bit % 32)) & 1u) != 0;
  };
  bool tried = false;
  // Which fonts are installed differs between machines, so the test looks for a code page that one
  // face lacks and another covers, and stops after the first such pair.
  for (UINT cp : pages) {
    std::set<std::wstring> covering;
    for (const auto& [face, sig] : faces)
      if (has(sig, cp)) covering.insert(face);
    for (const auto& [face, sig] : faces) {
      // lfFaceName has room for 32 characters including the terminating null, so a longer name
      // would overflow the copy below.
      if (has(sig, cp) || face.size() > 31) continue;
      LOGFONTW font{};
      wcscpy(font.lfFaceName, face.c_str());
      font.lfHeight = -12;
      font.lfWeight = 400;
      const bool ok = CreateSkinFont(nullptr, &font, true, &cp, 0);
      // Two outcomes are checked: with no covering face the call fails and the name stays,
      // otherwise the new name must be one of the covering faces.
      if (covering.empty()) {
        EXPECT_FALSE(ok) << cp;
        EXPECT_EQ(std::wstring(font.lfFaceName), face);
      } else {
        EXPECT_TRUE(ok) << cp;
        EXPECT_TRUE(covering.count(font.lfFaceName)) << cp;
        tried = true;
      }
      BYTE charSet = DEFAULT_CHARSET;
      CharSetOfCodePage(cp, &charSet);
      // Checked in both cases: the character set follows the requested code page even when no face
      // could be found for it.
      EXPECT_EQ(font.lfCharSet, charSet);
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
  // A message that is too long is cut without an error: of 600 characters the first 511 remain.
  EXPECT_EQ(cut.GetMessage(), std::wstring(511, L'a'));
  COVTextException copy = cut;
  EXPECT_EQ(copy.GetMessage().size(), 511u);
}

}  // namespace
