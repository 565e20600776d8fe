// The application object's own settings: what LoadSettings makes of stored
// values and what SaveSettings stores, judged by Python's configparser.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/Raradado.h"
#include "app/tests/AppTestSupport.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "platform/mfc/AfxWin.h"

namespace {

using apptest::CommonIniHost;
using apptest::IniValue;
using apptest::UserIniHost;
namespace fs = std::filesystem;

// Stores one value in the all-users or the user's ini; a null value leaves the key unstored.
// Values outlive the test, so each case sets what it depends on before it makes its application
// object.
void SetValue(bool common, const wchar_t* section, const wchar_t* key, const wchar_t* value) {
  COVIniFile ini = common ? OvConfigurationManager::GetInstance()->OpenCommonProgramIni()
                          : OvConfigurationManager::GetInstance()->OpenUserProgramIni();
  ini.WriteString(section, key, value);
  ASSERT_TRUE(ini.Save());
}

// The write length falls back to a quarter of the buffer size: 200000 gives 50000, and with no
// size stored 352800 gives 88200. A stored length of 1000 is taken as it is. The file buffer is
// rounded down to a multiple of 32768, so 100000 becomes 3 * 32768 = 98304, and it never gets
// smaller than 32768, even for -5.
TEST(AppSettings, ThePlayEngineValuesAreRoundedAndDerived) {
  struct Case {
    const wchar_t* bufferSize;  // null: not stored
    const wchar_t* writeLength;
    const wchar_t* fileBuffer;
    int expectedWrite, expectedFileBuffer;
  } cases[] = {
      {nullptr, nullptr, nullptr, 352800 / 4, 262144},
      {L"200000", nullptr, L"40000", 50000, 32768},
      {L"200000", L"1000", L"10000", 1000, 32768},
      {nullptr, nullptr, L"100000", 352800 / 4, 98304},
      {nullptr, nullptr, L"-5", 352800 / 4, 32768},
  };
  for (const Case& c : cases) {
    // All three keys are written in each pass, the null ones too, so that nothing from the
    // previous case remains.
    SetValue(true, L"DSound", L"DSBufferSize", c.bufferSize);
    SetValue(true, L"DSound", L"DSWriteLen_Fast", c.writeLength);
    SetValue(true, L"DSound", L"FileBufferSize", c.fileBuffer);
    CRaradaDoApp app;
    app.LoadDSoundSettings();
    EXPECT_EQ(app.Settings().dsWriteLenFast, c.expectedWrite) << c.expectedFileBuffer;
    EXPECT_EQ(app.Settings().fileBufferSize, c.expectedFileBuffer);
  }
}

// A value out of range is replaced by a fixed one and not moved to the nearest limit: navigator
// values 2952 and 3000 both load as 2951, browse values 100 and 2949 both as 2950.
TEST(AppSettings, StoredValuesOutsideTheirRangeAreReplaced) {
  struct Case {
    const wchar_t* navigator;
    const wchar_t* browse;
    unsigned navigatorLoaded, browseLoaded;
  } cases[] = {{L"2952", L"2978", 2951, 2978}, {L"3000", L"100", 2951, 2950}, {L"2960", L"2949", 2960, 2950}};
  for (const Case& c : cases) {
    SetValue(true, L"Explorer", L"NavigatorList", c.navigator);
    SetValue(true, L"Explorer", L"BrowseList", c.browse);
    CRaradaDoApp app;
    app.LoadSettings();
    EXPECT_EQ(app.Settings().navigatorList, c.navigatorLoaded) << std::wstring(c.navigator);
    EXPECT_EQ(app.Settings().browseList, c.browseLoaded) << std::wstring(c.browse);
  }
  // The text must hold four numbers. "5,6,7" is dropped as a whole: left is 0, not 5.
  struct Rect {
    const wchar_t* text;
    int left, bottom;
  } rects[] = {{L"1,2,3,4", 1, 4}, {L"5,6,7", 0, 0}, {L"wrong", 0, 0}};
  for (const Rect& r : rects) {
    SetValue(true, L"VideoEngine", L"LastRedEyeRect", r.text);
    CRaradaDoApp app;
    app.LoadSettings();
    EXPECT_EQ(app.Settings().lastRedEyeRect[0], r.left) << std::wstring(r.text);
    EXPECT_EQ(app.Settings().lastRedEyeRect[3], r.bottom) << std::wstring(r.text);
  }
}

TEST(AppSettings, TheSkinFolderEndsWithABackslashWithinItsLength) {
  // 3 + 300 = 303 characters, more than the 260 that are kept. The cut wins over the closing
  // backslash, so this folder loads as its first 260 characters and ends with an "a".
  const std::wstring longFolder = L"C:\\" + std::wstring(300, L'a');
  struct Case {
    std::wstring stored, loaded;
  } cases[] = {
      {L"C:\\Skins\\Blue", L"C:\\Skins\\Blue\\"},
      {L"C:\\Skins\\Blue\\", L"C:\\Skins\\Blue\\"},
      {longFolder, longFolder.substr(0, 260)},
  };
  for (const Case& c : cases) {
    SetValue(false, L"Path", L"Skin-Path", c.stored.c_str());
    CRaradaDoApp app;
    app.LoadSettings();
    EXPECT_EQ(app.Settings().skinFolder, c.loaded);
  }
  // Nothing stored: the default skin beside the program.
  SetValue(false, L"Path", L"Skin-Path", nullptr);
  CRaradaDoApp app;
  app.LoadSettings();
  // Compared with the application's own answer, as the default depends on where the program lies.
  EXPECT_EQ(app.Settings().skinFolder, app.GetSkinPath());
}

TEST(AppSettings, ProgramsToRunComeFromTheUsersOwnFileOnly) {
  // These all-users values stay stored through the whole test. The first load must ignore them in
  // favour of the defaults, the second in favour of the user's own entry.
  SetValue(true, L"Path", L"ExternalProgramName", L"C:\\Elsewhere\\other.exe");
  SetValue(true, L"Path", L"ExternalAVIEncoder-Path", L"C:\\Elsewhere\\");
  SetValue(false, L"Path", L"ExternalProgramName", nullptr);
  SetValue(false, L"Path", L"ExternalAVIEncoder-Path", nullptr);
  {
    CRaradaDoApp app;
    app.LoadSettings();
    // Only the end is compared, which leaves the folder in front of it open.
    EXPECT_TRUE(app.Settings().externalProgramName.ends_with(L"\\Mevrix\\Mevrix.exe"));
    EXPECT_EQ(app.Settings().externalAviEncoderPath, L"C:\\");
  }
  SetValue(false, L"Path", L"ExternalProgramName", L"C:\\Editors\\wave.exe");
  CRaradaDoApp app;
  app.LoadSettings();
  EXPECT_EQ(app.Settings().externalProgramName, L"C:\\Editors\\wave.exe");
}

TEST(AppSettings, ChangedValuesAreStoredAndReadBackAtTheNextStart) {
  SetValue(false, L"Path", L"ExternalProgramName", L"C:\\Editors\\wave.exe");
  {
    CRaradaDoApp app;
    app.LoadSettings();
    // The disc lookup sends no host or user name unless the user gave one.
    EXPECT_EQ(app.Settings().clientHost, L"");
    EXPECT_EQ(app.Settings().clientUser, L"");
    app.Settings().enableAutomaticCDDB = 1;
    // The slot's index is the number in its section name: dacDrives[2] is stored under DAC_DRIVE2.
    app.Settings().dacDrives[2].speed = 8;
    app.Settings().lastRedEyeRect[2] = 77;
    // An emptied program name must not overwrite the stored one; the check of the user's ini below
    // relies on this.
    app.Settings().externalProgramName.clear();
    EXPECT_TRUE(app.SaveSettings());
  }
  EXPECT_EQ(IniValue(CommonIniHost(), "DiscLookup", "EnableAutomaticCDDB"), "1");
  // Empty but present: IniValue reports a failure when the key is missing.
  EXPECT_EQ(IniValue(CommonIniHost(), "DiscLookup", "ClientUser"), "");
  EXPECT_EQ(IniValue(CommonIniHost(), "DAC_DRIVE2", "speed"), "8");
  // This and the next two values were not changed by the test, so a save also writes settings left
  // as they were loaded.
  EXPECT_EQ(IniValue(CommonIniHost(), "DAC_DRIVE3", "minParanoid"), "5");
  EXPECT_EQ(IniValue(CommonIniHost(), "Joystick", "pollTime"), "0");
  EXPECT_EQ(IniValue(CommonIniHost(), "FirstStart", "BuildCount"), "47");
  EXPECT_EQ(IniValue(UserIniHost(), "Path", "ExternalProgramName"), "C:\\Editors\\wave.exe");  // kept as stored
  // A fresh object, made after the first one is gone, can have the changed values only from the
  // files.
  CRaradaDoApp app;
  app.LoadSettings();
  EXPECT_EQ(app.Settings().enableAutomaticCDDB, 1);
  EXPECT_EQ(app.Settings().dacDrives[2].speed, 8);
  EXPECT_EQ(app.Settings().lastRedEyeRect[2], 77);
}

TEST(AppSettings, ARefusedSaveIsReported) {
  CRaradaDoApp app;
  app.LoadSettings();
  // The all-users ini cannot be written when a folder stands in its place.
  FlushIniCache(true);
  const std::string common = CommonIniHost();
  const std::string kept = common + ".kept";
  // The file has to move away first, since a folder cannot be created while its name is taken. It
  // is kept and not deleted because the other tests use the same ini.
  fs::rename(common, kept);
  fs::create_directory(common);
  EXPECT_FALSE(app.SaveSettings());
  // Removes the folder only while it is empty, so the refused save must not have put anything into
  // it.
  fs::remove(common);
  fs::rename(kept, common);
  FlushIniCache(true);
  // The same object saves again once the file is back: a refused save does not stop later ones.
  EXPECT_TRUE(app.SaveSettings());
}

}  // namespace
