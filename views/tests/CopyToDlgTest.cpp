// The copy-to dialog: its history rules, the folder it creates, and what a
// confirmed dialog leaves in the per-user ini (read back by python3's
// configparser).
#include "views/CopyToDlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "views/tests/FilesListTestSupport.h"

namespace {

using OvOSAL::OvString;

std::vector<std::wstring> Texts(const std::vector<OvString>& history) {
  std::vector<std::wstring> out;
  for (const OvString& entry : history) out.emplace_back(static_cast<const wchar_t*>(entry));
  return out;
}

TEST(CopyToDlg, AKnownFolderKeepsTheOrderAndAnEleventhPushesTheOldestOut) {
  std::vector<OvString> history = {OvString(L"C:\\Musik\\"), OvString(L"D:\\Ziel"), OvString(L"E:\\Alt")};
  // Equal as folders: case and the trailing separator do not count.
  CCopyToDlg::InsertIntoHistory(history, L"d:\\ziel\\");
  EXPECT_EQ(Texts(history), (std::vector<std::wstring>{L"C:\\Musik\\", L"D:\\Ziel", L"E:\\Alt"}));
  CCopyToDlg::InsertIntoHistory(history, L"F:\\Neu");
  EXPECT_EQ(Texts(history).front(), L"F:\\Neu");
  for (int i = 0; i < 10; ++i) CCopyToDlg::InsertIntoHistory(history, (L"G:\\Ordner" + std::to_wstring(i)).c_str());
  ASSERT_EQ(history.size(), static_cast<size_t>(CCopyToDlg::kHistoryLimit));
  EXPECT_EQ(Texts(history).front(), L"G:\\Ordner9");
  EXPECT_EQ(Texts(history).back(), L"G:\\Ordner0");
}

TEST(CopyToDlg, AMissingDestinationIsMadeWithItsParents) {
  const std::string host = fileslist_test::Folder() + "copyto-new/eins/zwei";
  std::filesystem::remove_all(fileslist_test::Folder() + "copyto-new");
  const std::wstring mapped = fileslist_test::Mapped(host);
  EXPECT_TRUE(CCopyToDlg::EnsureFolder(mapped.c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(host));
  EXPECT_TRUE(CCopyToDlg::EnsureFolder((mapped + L"\\").c_str()));  // exists already
  EXPECT_FALSE(CCopyToDlg::EnsureFolder(L"relativ\\ordner"));
  EXPECT_FALSE(CCopyToDlg::EnsureFolder(L""));
  // A file in the way of a folder cannot be made into one.
  std::ofstream(fileslist_test::Folder() + "copyto-file") << "x";
  EXPECT_FALSE(CCopyToDlg::EnsureFolder(fileslist_test::Mapped(fileslist_test::Folder() + "copyto-file/sub").c_str()));
}

TEST(CopyToDlg, OkStoresTheDestinationFirstAndMakesItTheStartFolder) {
  static fileslist_test::IniFactory factory;
  OvConfigurationManager::SetFactory(&factory);
  std::filesystem::remove(fileslist_test::UserIni());
  std::wstring remembered;
  CCopyToDlg::SetStartFolderAccess([] { return OvString(fileslist_test::Mapped(fileslist_test::Folder()).c_str()); },
                                   [&](const wchar_t* path) { remembered = path; });
  const std::wstring target = fileslist_test::Mapped(fileslist_test::Folder() + "copyto-ok/ziel");
  for (int round = 0; round < 2; ++round) {
    CCopyToDlg dialog;
    ASSERT_TRUE(dialog.Create(CCopyToDlg::IDD, nullptr));
    // The start folder is offered.
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(dialog.GetDestination())),
              fileslist_test::Mapped(fileslist_test::Folder()));
    dialog.SetDestination(round == 0 ? target.c_str() : (target + L"-2").c_str());
    dialog.CheckDlgButton(CCopyToDlg::IDC_MOVE_FILES, BST_CHECKED);
    dialog.OnOK();
    EXPECT_TRUE(dialog.GetMoveFiles());
    dialog.DestroyWindow();
  }
  EXPECT_EQ(remembered, target + L"-2");
  // Newest first.
  bool read = false;
  const std::string wanted = sonvera::win32::WideToUtf8(target);
  EXPECT_EQ(sonvera::testing::IniValue(fileslist_test::UserIni(), "CopyTo", "Path_0", &read), wanted + "-2");
  ASSERT_TRUE(read);
  EXPECT_EQ(sonvera::testing::IniValue(fileslist_test::UserIni(), "CopyTo", "Path_1"), wanted);
  CCopyToDlg::SetStartFolderAccess(nullptr, nullptr);
}

}  // namespace
