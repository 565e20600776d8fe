// The installed skins beside the program, the skin folder choice and the
// tutorial videos of the installation configuration.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/PathInfo.h"
#include "app/Raradado.h"
#include "app/tests/AppTestSupport.h"
#include "config/ProgramPath.h"
#include "platform/win32/user/Menu.h"
#include "skin/controls/Menu.h"

namespace {

using apptest::Host;
namespace fs = std::filesystem;

// Skin folders made beside the test program for one test, removed after it.
class AppSkins : public ::testing::Test {
 protected:
  // gtest runs this even when an assertion has ended the test early, so a failed case leaves no
  // folder behind for the next test's scan.
  void TearDown() override {
    for (const std::string& folder : m_made) fs::remove_all(folder);
  }
  // Writes the folder and up to two files, each of which can be left out: no "Surface.ini" when
  // surface is false, no "Localizations.ini" when the name is empty. The folder name and the
  // display name are independent, so a test can tell sorting by one from sorting by the other.
  void AddSkin(const std::string& folder, const std::string& name, int installIndex, bool hidden = false,
               bool surface = true) {
    const std::string path =
        Host(std::wstring(static_cast<const wchar_t*>(GetFilePathInProgramFolder(L"Skins")))) + "/" + folder;
    // An ofstream creates no directories, so the folder must exist before the two files are
    // opened.
    fs::create_directories(path);
    m_made.push_back(path);
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before a test lets the program read it.
    if (surface)
      std::ofstream(path + "/Surface.ini") << "[About]\nINSTALL_IDX=" << installIndex
                                           << "\nHide_Menu=" << (hidden ? 1 : 0) << "\n";
    if (!name.empty()) std::ofstream(path + "/Localizations.ini") << "[Default]\nSkinName=" << name << "\n";
  }
  std::vector<std::string> m_made;
};


// Five folders are made but only three may join the default skin: "Hidden" carries Hide_Menu=1 and
// "Broken" has no "Surface.ini". The count of 4 also needs the Skins folder to hold no further
// visible skin.
TEST_F(AppSkins, TheListHoldsTheVisibleSkinsSortedByName) {
  AddSkin("zz-test-ocean", "ocean", 2);
  AddSkin("zz-test-amber", "Amber", 3);
  AddSkin("zz-test-hidden", "Hidden", 4, true);
  AddSkin("zz-test-broken", "Broken", 5, false, false);
  AddSkin("zz-test-Ocean2", "Ocean", 6);
  CRaradaDoApp app;
  app.ScanSkins();
  std::vector<std::wstring> names;
  for (int i = 0; i < app.GetSkinCount(); ++i) names.push_back(app.GetSkinEntry(i)->name);
  // The default skin has no display name and comes first.
  ASSERT_EQ(names.size(), 4u);
  // The size assertion above ends the test on a mismatch, so the fixed indexes from here on stay
  // inside the vector.
  EXPECT_EQ(names[0], L"");
  EXPECT_EQ(names[1], L"Amber");
  // Names equal but for case lie side by side.
  EXPECT_TRUE((names[2] == L"ocean" && names[3] == L"Ocean") || (names[2] == L"Ocean" && names[3] == L"ocean"));
  // Entry 1 is "Amber", and its 3 is the INSTALL_IDX that AddSkin wrote into "Surface.ini".
  EXPECT_EQ(app.GetSkinEntry(1)->installIndex, 3);
  EXPECT_TRUE(std::wstring(app.GetSkinFolderOfEntry(1)).ends_with(L"\\Skins\\zz-test-amber"));
  // With four entries the valid indexes are 0 to 3, so 4 is the first one past the end. Both it
  // and -1 must give null.
  EXPECT_EQ(app.GetSkinFolderOfEntry(4), nullptr);
  EXPECT_EQ(app.GetSkinFolderOfEntry(-1), nullptr);
}

// The stored value "3" names no folder; it is matched with the INSTALL_IDX=3 of the amber skin.
// Both writes come before LoadSettings, which makes the choice.
TEST_F(AppSkins, TheInstallationChoosesTheSkinWhenTheUserChoseNone) {
  AddSkin("zz-test-amber", "Amber", 3);
  CRaradaDoApp app;
  ASSERT_TRUE(app.WriteConfigString(L"install", L"skin", L"3"));
  ASSERT_TRUE(app.WriteProfileString(L"Path", L"Skin-Path", nullptr));
  app.LoadSettings();
  // The setting ends in a backslash, while the folder of a list entry, as the test above shows,
  // does not.
  EXPECT_TRUE(app.Settings().skinFolder.ends_with(L"\\Skins\\zz-test-amber\\"));
  // A skin without "Surface.ini" is not taken: the default skin is.
  EXPECT_TRUE(app.SelectSkinFolder(L"C:\\no\\such\\skin\\"));
  // SelectSkinFolder returned true for the missing folder as well, so its result does not tell
  // which skin was taken; only the setting does.
  EXPECT_EQ(app.Settings().skinFolder, app.GetSkinPath());
  EXPECT_TRUE(app.SelectSkinFolder(app.GetSkinFolderOfEntry(1)));
  EXPECT_TRUE(app.GetCurrentSkinFolder().ends_with(L"\\Skins\\zz-test-amber\\"));
  ASSERT_TRUE(app.WriteConfigString(L"install", L"skin", nullptr));
}

// The same two skins are put into a menu twice, first without and then with a text for the gallery
// command, to show which rows depend on that text.
TEST_F(AppSkins, TheSkinMenuListsTheSkinsAndChecksTheCurrentOne) {
  AddSkin("zz-test-amber", "Amber", 3);
  CRaradaDoApp app;
  // The setting differs in case and lacks its backslash: still the same skin.
  const std::wstring folder = std::wstring(static_cast<const wchar_t*>(GetFilePathInProgramFolder(L"Skins\\ZZ-TEST-AMBER")));
  app.Settings().skinFolder = folder;
  ASSERT_TRUE(app.WriteConfigString(L"SkinGallery", L"MenuString", nullptr));
  {
    // Each configuration gets a new popup menu, because rows left from an earlier build would be
    // counted too.
    COV_Menu menu(CreatePopupMenu());
    EXPECT_TRUE(app.BuildSkinGalleryMenu(menu));
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    // Command ids follow the list order from kSkinMenuFirst: the default skin has offset 0 and
    // "Amber" offset 1.
    EXPECT_EQ(GetMenuItemID(menu, 0), CRaradaDoApp::kSkinMenuFirst);
    EXPECT_EQ(GetMenuItemID(menu, 1), CRaradaDoApp::kSkinMenuFirst + 1);
    EXPECT_EQ(GetMenuState(menu, CRaradaDoApp::kSkinMenuFirst, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_NE(GetMenuState(menu, CRaradaDoApp::kSkinMenuFirst + 1, MF_BYCOMMAND) & MF_CHECKED, 0u);
  }
  ASSERT_TRUE(app.WriteConfigString(L"SkinGallery", L"MenuString", L"Mehr Skins"));
  {
    COV_Menu menu(CreatePopupMenu());
    EXPECT_TRUE(app.BuildSkinGalleryMenu(menu));
    // The two skins plus two more rows; the gallery command is the last, at position 3.
    ASSERT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_EQ(GetMenuItemID(menu, 3), CRaradaDoApp::kSkinGalleryCommand);
  }
  ASSERT_TRUE(app.WriteConfigString(L"SkinGallery", L"MenuString", nullptr));
}

// Video 0 is stored under the keys that end in _1. In the table a missing file falls back to its
// link, whose form decides the kind: digits give 3 and a number, the <EMBEDDED> prefix gives 1 and
// the rest of the text, a web address gives 2. A file that is found gives 0 and its full path.
TEST(AppTutorials, TheRecordSaysWhereTheVideoIs) {
  CRaradaDoApp app;
  app.WriteConfigString(L"Tutorial", nullptr, nullptr);  // no videos of another test
  struct Case {
    const wchar_t* path;
    const wchar_t* link;
    bool found;
    int kind;
    std::wstring text;
    unsigned number;
  } cases[] = {
      {L"Videos\\missing.avi", L"123", true, 3, L"", 123},
      {L"Videos\\missing.avi", L"<EMBEDDED>Intro", true, 1, L"Intro", 0},
      {L"Videos\\missing.avi", L"https://example.org/tour", true, 2, L"https://example.org/tour", 0},
      {L"Videos\\missing.avi", nullptr, false, -1, L"", 0},
      {nullptr, L"123", false, -1, L"", 0},  // no path: not available at all
      // A relative path beside the program is found without searching discs.
      {L"Skins\\Default\\Surface.ini", nullptr, true, 0,
       std::wstring(static_cast<const wchar_t*>(GetFilePathInProgramFolder(L"Skins\\Default\\Surface.ini"))), 0},
  };
  for (const Case& c : cases) {
    // A null path or link takes away what the previous row stored, so no row sees the values of
    // the one before.
    ASSERT_TRUE(app.WriteConfigString(L"Tutorial", L"VideoPath_1", c.path));
    ASSERT_TRUE(app.WriteConfigString(L"Tutorial", L"VideoLink_1", c.link));
    CRaradaDoApp::STutorialVideo video;
    // Set to a value that no found case expects, so a kind left unwritten fails even in the file
    // case, where 0 is right.
    video.kind = -1;
    EXPECT_EQ(app.GetTutorialVideo(0, video, true), c.found) << (c.link ? std::wstring(c.link) : L"-");
    if (!c.found) continue;
    EXPECT_EQ(video.kind, c.kind);
    // Kind 3 delivers its result in number and the other kinds in text, so only the member that
    // belongs to the kind is compared.
    if (c.kind != 3) {
      EXPECT_EQ(video.text, c.text);
    } else {
      EXPECT_EQ(video.number, c.number);
    }
  }
  std::wstring name;
  EXPECT_FALSE(app.GetTutorialVideoName(0, name));
  ASSERT_TRUE(app.WriteConfigString(L"Tutorial", L"VideoName_1", L"Erste Schritte"));
  EXPECT_TRUE(app.GetTutorialVideoName(0, name));
  EXPECT_EQ(name, L"Erste Schritte");
  ASSERT_TRUE(app.WriteConfigString(L"Tutorial", nullptr, nullptr));
}

}  // namespace
