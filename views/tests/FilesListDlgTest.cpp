// The explorer's file-list dialog: the list it makes through the factory
// (one at a time, list id 2950, settings loaded and stored), and the new
// folder command handed to the list.
#include "views/lists/FilesListDlg.h"

#include <gtest/gtest.h>

#include <vector>

#include "appgui/ContainerDlg.h"
#include "views/lists/FilesListbox.h"
#include "views/tests/FilesListTestSupport.h"

namespace {

// Counts the CountedList objects alive, so a test sees from outside whether the dialog has
// destroyed a list.
int g_alive = 0;
std::vector<UINT> g_commands;

class CountedList : public CFilesListbox {
 public:
  CountedList() { ++g_alive; }
  ~CountedList() override { --g_alive; }
  int OnCommand(UINT id) override {
    g_commands.push_back(id);
    return 1;
  }
};

CFilesListbox* MakeList() {
  auto* list = new CountedList;
  // The reference taken here goes to the dialog; g_alive falls back to 0 when the dialog gives it
  // up.
  list->AddRef();
  return list;
}

class FilesListDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetFactory gets a plain pointer, so the factory is static and outlives the single test.
    static fileslist_test::IniFactory factory;
    OvConfigurationManager::SetFactory(&factory);
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    CContainerDlg::RegisterEmptyTemplate(CFilesListDlg::IDD);
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"page", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr,
                                nullptr));
    dialog = new CFilesListDlg(&parent);
    ASSERT_TRUE(dialog->Create(CFilesListDlg::IDD, &parent));
    g_alive = 0;
    g_commands.clear();
  }
  void TearDown() override {
    // gtest calls TearDown also after a failed ASSERT in SetUp, so the dialog may be null or have
    // no window yet.
    if (dialog != nullptr) {
      if (dialog->GetSafeHwnd()) dialog->DestroyWindow();
      delete dialog;
    }
    // The list factory belongs to the class, not to one dialog; left set, it would reach the test
    // that expects no list.
    CFilesListDlg::SetListFactory(nullptr);
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
    CSkinImageListMgr::SetErrorReporter(nullptr);
  }
  CWnd parent;
  CFilesListDlg* dialog = nullptr;
};

TEST_F(FilesListDlgTest, WithoutAFactoryThereIsNoList) {
  EXPECT_EQ(dialog->CreateFileList(RECT{0, 0, 100, 100}), nullptr);
  EXPECT_EQ(dialog->GetFileList(), nullptr);
  dialog->CreateNewFolder();  // nothing to ask
  dialog->DestroyFileList();
}

TEST_F(FilesListDlgTest, CreatingTheListTwiceLeavesOneList) {
  CFilesListDlg::SetListFactory(&MakeList);
  CWnd* first = dialog->CreateFileList(RECT{0, 0, 200, 100});
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(g_alive, 1);
  CWnd* second = dialog->CreateFileList(RECT{0, 0, 200, 100});
  ASSERT_NE(second, nullptr);
  // The first list is destroyed by now and its address may be used again, so the test counts
  // objects and does not compare first with second.
  EXPECT_EQ(g_alive, 1);
  EXPECT_EQ(dialog->GetFileList(), second);
  EXPECT_EQ(dialog->GetFileList()->GetControlId(), 2950);
  dialog->CreateNewFolder();
  EXPECT_EQ(g_commands, (std::vector<UINT>{35039}));
  // The dialog lets its list go with itself.
  dialog->DestroyWindow();
  delete dialog;
  // Null tells TearDown that the dialog is already gone.
  dialog = nullptr;
  EXPECT_EQ(g_alive, 0);
}

TEST_F(FilesListDlgTest, TheListsSettingsAreLoadedAndStoredUnderItsListId) {
  CFilesListDlg::SetListFactory(&MakeList);
  ASSERT_NE(dialog->CreateFileList(RECT{0, 0, 200, 100}), nullptr);
  dialog->GetFileList()->SetShowRatingDlg(true);
  // The setting is changed on the first list alone; a second list object has to get it back from
  // what destroying the first one stored.
  dialog->DestroyFileList();
  EXPECT_EQ(g_alive, 0);
  EXPECT_EQ(dialog->GetFileList(), nullptr);
  FlushIniCache(true);
  ASSERT_NE(dialog->CreateFileList(RECT{0, 0, 200, 100}), nullptr);
  EXPECT_TRUE(dialog->GetFileList()->GetShowRatingDlg());
}

}  // namespace
