// The preset file list over a real folder: which files are listed, the
// menu block they become (bounded by the command range) and the way back
// from a command to a file.

#include "effects/PresetFileList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>

#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "skin/controls/Menu.h"

namespace {

namespace fs = std::filesystem;

class PresetFileListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(sonvera::testing::TestRoot()) / "presetlist" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void Touch(const std::string& name) { std::ofstream(folder_ / name) << "RIFF"; }
  std::wstring Folder() const { return sonvera::win32::HostToMappedPath(folder_.string()); }
  fs::path folder_;
};

TEST_F(PresetFileListTest, ListsOnlyFilesWithTheExtension) {
  Touch("Club.afx");
  Touch("Live.AFX");
  Touch("notes.txt");
  Touch("Club.afx.bak");
  fs::create_directories(folder_ / "Folder.afx");
  CPresetFilelist list;
  ASSERT_EQ(list.Scan(Folder().c_str(), L"afx"), 2);
  std::set<std::wstring> names;
  for (int i = 0; i < list.GetCount(); ++i) {
    names.insert(list.GetEntry(i)->displayName);
    // The path leads back to the file on the host.
    std::string host;
    ASSERT_TRUE(sonvera::win32::MapToHostPath(list.GetEntry(i)->fullPath, sonvera::win32::MapPurpose::Existing, host));
    EXPECT_TRUE(fs::is_regular_file(host)) << host;
  }
  EXPECT_EQ(names, (std::set<std::wstring>{L"Club", L"Live"}));
  // A second scan replaces the first.
  fs::remove(folder_ / "Club.afx");
  EXPECT_EQ(list.Scan(Folder().c_str(), L"afx"), 1);
}

TEST_F(PresetFileListTest, EmptyOrMissingFolderAddsNoItems) {
  CPresetFilelist list;
  COV_Menu menu;
  EXPECT_EQ(list.Scan(Folder().c_str(), L"afx"), 0);
  EXPECT_EQ(list.AppendToMenu(menu, 33880, 33899), 0);
  EXPECT_EQ(list.Scan((Folder() + L"\\nothing").c_str(), L"afx"), 0);
  EXPECT_EQ(list.AppendToMenu(menu, 33880, 33899), 0);
}

TEST_F(PresetFileListTest, MenuStopsAtTheLastCommandAndCommandsMapBack) {
  for (int i = 0; i < 25; ++i) Touch("P" + std::to_string(100 + i) + ".afx");
  CPresetFilelist list;
  ASSERT_EQ(list.Scan(Folder().c_str(), L"afx"), 25);
  COV_Menu menu;
  menu.AppendItem(MF_STRING, 32681, L"Aktuelle Effekte beim Programmstart laden");
  // The item before the block counts too.
  EXPECT_EQ(list.AppendToMenu(menu, 33880, 33899), 21);
  EXPECT_EQ(menu.GetMenuItemID(1), 33880u);
  EXPECT_EQ(menu.GetMenuItemID(20), 33899u);
  for (unsigned command : {33880u, 33890u, 33899u}) {
    std::wstring path;
    ASSERT_EQ(list.GetPathForCommand(command, path), 1);
    EXPECT_EQ(path, list.GetEntry(static_cast<int>(command - 33880))->fullPath);
  }
  // Below the block: no path and the caller's text untouched.
  std::wstring untouched = L"kept";
  EXPECT_EQ(list.GetPathForCommand(33879, untouched), 0);
  EXPECT_EQ(untouched, L"kept");
  // Past the entries (a menu built before the folder lost files): no path
  // either, and no exception into the window's command handling.
  EXPECT_EQ(list.GetPathForCommand(33880 + 25, untouched), 0);
  EXPECT_EQ(list.GetPathForCommand(0xFFFFFFFFu, untouched), 0);
  EXPECT_EQ(untouched, L"kept");
}

}  // namespace
