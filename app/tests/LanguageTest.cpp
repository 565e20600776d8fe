// The interface language chosen at start from the language libraries beside
// the program (two are built beside this test program: American English
// and French), and the texts of Localizations.ini.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/Language.h"
#include "app/Raradado.h"
#include "app/SystemServices.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "platform/mfc/ModuleState.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/Modules.h"
#include "skin/drawing/UILanguage.h"

namespace {

// Turns a module handle into a file name that tests can compare with the expected library. A null
// resource handle is what the fixture sets before each choice, so "<program>" means that no
// language library was put in place.
std::wstring ModuleName(HMODULE module) {
  if (!module) return L"<program>";
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
  // The returned length does not count the terminator, so exactly the path is taken; a failed call
  // returns 0 and gives an empty name.
  std::wstring name(path, n);
  // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
  // kept.
  return name.substr(name.find_last_of(L"\\/") + 1);
}

// The resource handle, the resource language and the interface language belong to the process, and
// the stored choice to the user's ini file. They are all set back before a test, and the resource
// part again afterwards, so that no test inherits another's language.
class InterfaceLanguage : public ::testing::Test {
 protected:
  // Tests also call this themselves between cases, as each choice changes the state that the next
  // one starts from.
  void SetUp() override {
    AfxSetResourceHandle(nullptr);
    ResetResourceLanguage();
    SetUILanguage(L"");
    SetStored(0);
    ASSERT_TRUE(app_.WriteConfigString(L"install", L"language", L""));
  }
  void TearDown() override {
    AfxSetResourceHandle(nullptr);
    ResetResourceLanguage();
  }
  void SetStored(int language) {
    // The ini file is opened anew for each access and saved at once, so the program code under
    // test finds the value when it opens the file itself.
    COVIniFile user = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
    user.WriteInt(L"Locale", L"LanguageID", language);
    ASSERT_TRUE(user.Save());
  }
  int Stored() {
    COVIniFile user = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
    // The default of -1 differs from the 0 that SetUp writes, so a lost entry cannot pass for "no
    // choice stored".
    return user.GetInt(L"Locale", L"LanguageID", -1);
  }
  CRaradaDoApp app_;
};

TEST_F(InterfaceLanguage, TheInstallationsLanguageLoadsItsLibraryWithoutAsking) {
  struct Case {
    const wchar_t* installation;
    const wchar_t* library;
    const wchar_t* code;
  } cases[] = {
      {L"en_us", L"app_language_tests_en_us.dll", L"en_US"},
      {L"fr_ca", L"app_language_tests_fr.dll", L"fr_FR"},  // the language alone matches
      {L"FR", L"app_language_tests_fr.dll", L"fr_FR"},
  };
  // The code comes from the library that was found, not from the installation's text: "fr_ca" ends
  // as fr_FR. The stored value stays 0, because a match with the installation's language is not
  // recorded as a choice.
  for (const Case& c : cases) {
    SetUp();
    ASSERT_TRUE(app_.WriteConfigString(L"install", L"language", c.installation));
    ChooseInterfaceLanguage(L"");
    EXPECT_EQ(ModuleName(AfxGetResourceHandle()), c.library) << c.installation;
    EXPECT_EQ(GetUILanguage(), c.code) << c.installation;
    EXPECT_EQ(Stored(), 0) << c.installation;
  }
}

TEST_F(InterfaceLanguage, TheStoredChoiceDecidesWhenTheInstallationNamesNoLibrary) {
  // 0x040C is French for France: primary language 0x0C and sublanguage 1. SetUp left the
  // installation's language empty, so only this value can decide.
  SetStored(0x040C);
  ChooseInterfaceLanguage(L"");
  EXPECT_EQ(ModuleName(AfxGetResourceHandle()), L"app_language_tests_fr.dll");
  EXPECT_EQ(GetUILanguage(), L"fr_FR");
  EXPECT_EQ(GetPreferredFontFace(), L"Tahoma");

  // The program's own German resources, chosen once, ask nothing again.
  SetUp();
  // 1031 is 0x0407, German for Germany. It needs no library, so the resource handle stays null.
  SetStored(1031);
  ChooseInterfaceLanguage(L"");
  EXPECT_EQ(ModuleName(AfxGetResourceHandle()), L"<program>");
  EXPECT_EQ(GetUILanguage(), L"de_DE");
}

TEST_F(InterfaceLanguage, AnInstallerRunNeverAsksAndKeepsTheOwnResources) {
  // The switches come with a dash or a slash, with arguments behind them, and after another word;
  // each form must be recognised.
  for (const wchar_t* line : {L"-register", L"/unregister", L"-cfgentry a b c", L"x -ResetNoReq"}) {
    SetUp();
    ChooseInterfaceLanguage(line);
    EXPECT_EQ(ModuleName(AfxGetResourceHandle()), L"<program>") << line;
    EXPECT_EQ(GetUILanguage(), L"de_DE") << line;
    EXPECT_EQ(Stored(), 0) << line;
  }
}

TEST(LanguageCode, TheTableOfPrimaryLanguages) {
  struct Case {
    WORD primary, sub;
    const wchar_t* code;
  } cases[] = {{4, 2, L"zh_cn"}, {4, 1, L"zh_tw"}, {7, 1, L"de_de"}, {12, 1, L"fr_fr"},
               {9, 1, L"en_us"}, {31, 1, L"tr_tr"}, {0, 0, L"en_us"}};
  // Only the two Chinese rows share a primary language, so there the sublanguage decides: 2 gives
  // zh_cn and 1 gives zh_tw. The pair 0, 0 gives en_us.
  for (const Case& c : cases) {
    std::wstring code;
    LanguageCodeFromId(c.primary, c.sub, code);
    EXPECT_EQ(code, c.code) << c.primary;
  }
}

TEST(LanguageLibraryName, LanguageAndRegionComeFromTheName) {
  struct Case {
    const wchar_t* file;
    bool library;
    const wchar_t* language;
    const wchar_t* region;
  } cases[] = {{L"sonvera_en_us.dll", true, L"en", L"us"}, {L"Sonvera_EN.DLL", true, L"EN", L""},
               {L"sonvera-_x.dll", true, L"_x", L""},     {L"sonvera.dll", false, L"", L""},
               {L"other_en.dll", false, L"", L""},        {L"sonvera_en.so", false, L"", L""}};
  // The program's name and the extension match without regard to case, but the language keeps the
  // case of the file: "Sonvera_EN.DLL" gives "EN". In "sonvera-_x.dll" the character after the
  // name is skipped and the next two are taken as the language, even an underscore. Names that do
  // not fit leave both texts empty.
  for (const Case& c : cases) {
    std::wstring language, region;
    EXPECT_EQ(SplitLanguageLibraryName(c.file, L"sonvera", language, region), c.library) << c.file;
    EXPECT_EQ(language, c.language) << c.file;
    EXPECT_EQ(region, c.region) << c.file;
  }
}

TEST(Localizations, TheLanguagesSectionThenTheDefaultWithEscapes) {
  const std::string folder = sonvera::testing::TestRoot() + "/localized";
  std::filesystem::create_directories(folder);
  // The doubled backslashes put a literal \n and \x into the file. The first is read as a line
  // break, while the second is no known escape and stays as it is.
  std::ofstream(folder + "/Localizations.ini")
      << "[Default]\r\nSelectLangTitle=Language\r\nID=\r\n[1031]\r\nSelectLangTitle=Sprache\\nw\\xhlen\r\n"
         "SelectLangText=\r\nID=DE\r\n";
  // The function is given the program's path and looks for Localizations.ini in the same folder;
  // the test never creates sonvera.exe itself.
  const std::wstring file = sonvera::win32::HostToMappedPath(folder) + L"\\sonvera.exe";
  OvOSAL::OvString text;
  ASSERT_TRUE(ReadLocalizedString(file.c_str(), L"SelectLangTitle", text, 1031));
  EXPECT_STREQ(static_cast<const wchar_t*>(text), L"Sprache\nw\\xhlen");
  // There is no section for 1033, so the text comes from [Default].
  ASSERT_TRUE(ReadLocalizedString(file.c_str(), L"SelectLangTitle", text, 1033));
  EXPECT_STREQ(static_cast<const wchar_t*>(text), L"Language");
  // An empty value in the language's section falls back to the default.
  ASSERT_TRUE(ReadLocalizedString(file.c_str(), L"SelectLangText", text, 1031));
  EXPECT_STREQ(static_cast<const wchar_t*>(text), L"");
  ASSERT_TRUE(ReadLocalizedString(file.c_str(), L"ID", text, 1031));
  EXPECT_STREQ(static_cast<const wchar_t*>(text), L"DE");
  const std::wstring elsewhere = sonvera::win32::HostToMappedPath(sonvera::testing::TestRoot()) + L"\\x.exe";
  // No Localizations.ini was written in this folder. The call fails and also empties the text,
  // which still held "DE" from the call before.
  EXPECT_FALSE(ReadLocalizedString(elsewhere.c_str(), L"ID", text, 1031));
  EXPECT_STREQ(static_cast<const wchar_t*>(text), L"");
}

}  // namespace
