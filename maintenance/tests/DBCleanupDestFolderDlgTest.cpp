// The clean-up's search folders: the dialog lists the scanner's folders,
// a folder inside a listed one is refused, a folder around listed ones
// replaces them, "Entfernen" takes the current folder out, "Start" hands the
// list to the scanner (one folder per volume, the first one) and
// "Abbrechen" leaves the scanner without folders.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "appgui/SkinImages.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "maintenance/DBCleanupDestFolderDlg.h"
#include "maintenance/LibraryCleanup.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;

namespace {

std::wstring TextOf(HWND dialog, int id) {
  wchar_t text[1024] = {};
  ::GetDlgItemTextW(dialog, id, text, 1024);
  return text;
}

void Press(HWND dialog, int id) {
  ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

// The rows of the dialog's folder list, read from the list's items.
std::vector<std::wstring> Items(CDBCleanupDestFolderDlg& dialog) {
  std::vector<std::wstring> items;
  CDBCleanupDestFolderDlg::CFolderList* list = dialog.GetFolderList();
  if (list == nullptr) return items;
  for (COV_OVTLCViewItem* item = list->GetChildItem(nullptr); item != nullptr; item = list->GetNextSiblingItem(item)) {
    wchar_t text[1024] = {};
    item->GetColumnText(0, text, 1024);
    items.emplace_back(text);
  }
  return items;
}

class DestFolderDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No skin image lists here: the lists' rating stars stay off quietly.
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    ASSERT_TRUE(owner.Make());
    App().m_pMainWnd = &owner;
    namespace fs = std::filesystem;
    root = fs::path(sonvera::testing::TestRoot()) / "dest-folders";
    for (const char* folder : {"Music/Rock", "Music/Jazz", "Other"}) fs::create_directories(root / folder);
  }
  void TearDown() override {
    App().m_pMainWnd = nullptr;
    if (owner.GetSafeHwnd() != nullptr) owner.DestroyWindow();
    Pump();
  }
  std::wstring Folder(const std::string& relative) const {
    return sonvera::win32::HostToMappedPath((root / relative).string()) + L"\\";
  }
  COVGUIUtils utils;
  MainWindow owner;
  std::filesystem::path root;
};

}  // namespace

TEST_F(DestFolderDlgTest, EditsTheSearchFoldersAndHandsThemToTheScanner) {
  CScanDisplacedDBFiles scanner(nullptr);
  const std::vector<std::wstring> start = {Folder("Music/Rock")};
  scanner.SetSearchFolders(&start);
  CDBCleanupDestFolderDlg dialog(&scanner, &owner);
  std::vector<std::wstring> shown, replaced, added, removed;
  std::wstring text, covering;
  bool refused = false;
  owner.Script({[&](HWND h) {
    shown = Items(dialog);
    text = TextOf(h, CDBCleanupDestFolderDlg::IDC_STATIC1);
    EXPECT_TRUE(dialog.AddFolder(Folder("Music")));
    replaced = Items(dialog);
    refused = !dialog.AddFolder(Folder("Music/Jazz"), &covering);
    EXPECT_TRUE(dialog.AddFolder(Folder("Other")));
    added = Items(dialog);
    CDBCleanupDestFolderDlg::CFolderList* list = dialog.GetFolderList();
    ASSERT_NE(list, nullptr);
    list->SetCurrentItem(list->GetChildItem(nullptr));
    Press(h, CDBCleanupDestFolderDlg::IDC_BUTTON2);
    removed = Items(dialog);
    EXPECT_TRUE(dialog.AddFolder(Folder("Music")));
    Press(h, IDOK);
  }});
  EXPECT_EQ(IDOK, dialog.DoModal());
  EXPECT_FALSE(owner.Exhausted());
  EXPECT_EQ(text.rfind(L"0 Dateien konnten nicht gefunden werden.", 0), 0u) << text;
  auto same = [](const std::vector<std::wstring>& a, const std::vector<std::wstring>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!CScanDisplacedDBFiles::EqualNoCase(a[i], b[i])) return false;
    return true;
  };
  EXPECT_TRUE(same(shown, {Folder("Music/Rock")})) << shown.size();
  EXPECT_TRUE(same(replaced, {Folder("Music")})) << replaced.size();
  EXPECT_TRUE(refused);
  EXPECT_TRUE(CScanDisplacedDBFiles::EqualNoCase(covering, Folder("Music")));
  EXPECT_TRUE(same(added, {Folder("Music"), Folder("Other")})) << added.size();
  EXPECT_TRUE(same(removed, {Folder("Other")})) << removed.size();
  EXPECT_TRUE(same(dialog.GetFolders(), {Folder("Other"), Folder("Music")}));
  // Both lie on one volume: the scanner searches the first one only.
  std::vector<std::wstring> searched;
  ASSERT_TRUE(scanner.GetSearchFolderPaths(searched));
  EXPECT_TRUE(same(searched, {Folder("Other")})) << searched.size();

  // "Abbrechen" leaves nothing to search.
  CDBCleanupDestFolderDlg cancelled(&scanner, &owner);
  std::vector<std::wstring> listed;
  owner.Script({[&](HWND h) {
    listed = Items(cancelled);
    Press(h, IDCANCEL);
  }});
  EXPECT_EQ(IDCANCEL, cancelled.DoModal());
  EXPECT_TRUE(same(listed, {Folder("Other")})) << listed.size();
  searched.clear();
  scanner.GetSearchFolderPaths(searched);
  EXPECT_TRUE(searched.empty());
}
