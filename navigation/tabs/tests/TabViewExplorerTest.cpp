// "Mein Computer" on a headless navigator and the explorer page it opens in
// the tab container: the section's one node, the refused section row and
// drops, the page showing the start folder (checked against find), the
// folder moves recorded in the history and kept as the start folder (read
// back with python3's configparser), back to an entry without a new one,
// and the view forms with their counters and their stored setting.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "appgui/BrowseHistoryList.h"
#include "config/CRMCounterTable.h"
#include "navigation/navigator/ExplorerNodes.h"
#include "navigation/navigator/tests/NavigatorTestSupport.h"
#include "navigation/tabs/TabContainer.h"
#include "navigation/tabs/TabViewExplorer.h"
#include "views/lists/DesktopTreeListbox.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "views/tests/FilesListTestSupport.h"

namespace {

namespace fs = std::filesystem;
using fileslist_test::Mapped;

void navtest_pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

std::vector<std::string> FindLines(const std::vector<std::string>& argv) {
  std::vector<std::string> lines;
  const auto run = sonvera::testing::RunTool(argv);
  std::string line;
  for (char c : run.out) {
    if (c != '\n') {
      line += c;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    line.clear();
  }
  return lines;
}

// The main window's history as the pages see it.
class History : public IBrowseHistoryListener {
 public:
  History() { list.SetMaxCount(20); }
  void Browse(CBrowseFileInfo* entry) override { browsed.push_back(entry); }
  CBrowseHistoryList* GetHistory() override { return &list; }
  std::vector<std::wstring> Paths() const {
    std::vector<std::wstring> out;
    for (int i = 0; i < list.GetCount(); ++i) {
      auto* entry = dynamic_cast<CBFITabViewExplorer*>(list.GetAt(i));
      out.push_back(entry != nullptr ? static_cast<const wchar_t*>(entry->GetPath()) : L"?");
    }
    return out;
  }
  CBrowseHistoryList list;
  std::vector<CBrowseFileInfo*> browsed;
};

class ExplorerSectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::OleInitialize(nullptr);
    static fileslist_test::IniFactory factory;
    OvConfigurationManager::SetFactory(&factory);
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    RegisterExplorerSection();
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 600, nullptr,
                                nullptr));
    ASSERT_TRUE(tree.CreateFromLayout(&parent, 6776, RECT{0, 0, 260, 560}, nullptr, nullptr));
    tree.BuildSections();
    tree.ExpandSections(true);
    section = FindSection();
    ASSERT_NE(section, nullptr);

    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = fileslist_test::Folder() + "explorer-page/" + info->name() + "/";
    fs::remove_all(root);
    fs::create_directories(root + "Alben/Tiefer");
    for (const char* name : {"eins.mp3", "zwei.ogg", "notiz.txt", "Alben/drei.mp3"}) std::ofstream(root + name) << "x";
    folder = Mapped(root);
    if (folder.back() != L'\\') folder += L'\\';
  }
  void TearDown() override {
    if (container) {
      tree.RemoveListener(container.get());
      container->DestroyWindow();
      container.reset();
    }
    tree.DeleteAllItems();
    if (tree.GetSafeHwnd()) tree.DestroyWindow();
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
    CSkinImageListMgr::SetErrorReporter(nullptr);
  }
  CNavigatorTreeExplorerToplevelNode* FindSection() {
    for (COV_OVTLCViewItem* c = tree.GetChildItem(nullptr); c != nullptr; c = tree.GetNextSiblingItem(c))
      if (auto* s = dynamic_cast<CNavigatorTreeExplorerToplevelNode*>(c)) return s;
    return nullptr;
  }
  // The container with the explorer page's factory, listening to the tree.
  CTabViewExplorer* OpenPage() {
    container = CreateTabContainer(&parent, 1617, RECT{270, 0, 990, 560}, &history, nullptr);
    if (!container) return nullptr;
    container->SetPageFactory(ETabPage::eExplorer, [](IBrowseHistoryListener* owner, CTabContainer* c) {
      return std::unique_ptr<CTabView>(new CTabViewExplorer(owner, c));
    });
    tree.AddListener(container.get());
    if (!tree.SelectNode(section->GetExplorerNode())) return nullptr;
    return dynamic_cast<CTabViewExplorer*>(container->GetActiveView());
  }
  // What the list shows, as host paths (folders with "/").
  std::set<std::string> Listed(CExplorerListBox* list) {
    std::set<std::string> out;
    for (COV_OVTLCViewItem* it = list->GetChildItem(nullptr); it != nullptr; it = list->GetNextSiblingItem(it)) {
      auto* item = dynamic_cast<CMVJorvoItem*>(it);
      CFileInfo* record = item != nullptr ? item->CMVJorvoItem::GetFileInfo() : nullptr;
      if (record == nullptr) continue;
      std::wstring path = static_cast<const wchar_t*>(record->GetPath().ToString());
      const bool isFolder = !path.empty() && path.back() == L'\\';
      if (isFolder) path.pop_back();
      std::string host;
      if (!sonvera::win32::MapToHostPath(path, sonvera::win32::MapPurpose::Existing, host)) continue;
      out.insert(isFolder ? host + "/" : host);
    }
    return out;
  }
  std::set<std::string> FoundBelow(const std::string& place) {
    std::set<std::string> out;
    for (const std::string& d : FindLines({"find", place, "-mindepth", "1", "-maxdepth", "1", "-type", "d"}))
      out.insert(d + "/");
    for (const std::string& f : FindLines({"find", place, "-mindepth", "1", "-maxdepth", "1", "-type", "f", "(",
                                           "-iname", "*.mp3", "-o", "-iname", "*.ogg", ")"}))
      out.insert(f);
    return out;
  }
  static std::string Narrow(const wchar_t* text) { return sonvera::win32::WideToUtf8(text != nullptr ? text : L""); }

  CWnd parent;
  CNavigatorTree tree;
  CNavigatorTreeExplorerToplevelNode* section = nullptr;
  History history;
  std::unique_ptr<CTabContainer> container;
  std::string root;
  std::wstring folder;
};

TEST_F(ExplorerSectionTest, MyComputerHoldsMyDrivesAndIsNeverChosenItself) {
  EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(section->GetText())), L"Mein Computer");
  CString key;
  section->GetStateKey(key);
  EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(key)), L"ExplorerNodes");
  EXPECT_EQ(std::wstring(section->GetTourName()), L"MyComputerNode");
  EXPECT_TRUE(section->MayHaveChildren());
  EXPECT_FALSE(section->HasTabView());
  CNavigatorTreeExplorerNode* node = section->GetExplorerNode();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(tree.GetChildItem(section), static_cast<COV_OVTLCViewItem*>(node));
  EXPECT_EQ(tree.GetNextSiblingItem(node), nullptr);
  EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(node->GetText())), L"Meine Laufwerke");
  EXPECT_EQ(node->GetOrderIndex(), 7);
  EXPECT_FALSE(node->MayHaveChildren());
  EXPECT_TRUE(node->HasTabView());
  EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(node->GetIconName())), L"ExplorerNode");
  EXPECT_EQ(node->GetTabPageNode(), ETabPageNode::eExplorer);

  // The section row is refused, its node taken.
  EXPECT_FALSE(tree.SelectNode(section));
  EXPECT_NE(tree.GetSelectedNode(), static_cast<CNavigatorTreeNode*>(section));
  EXPECT_TRUE(tree.SelectNode(node));
  EXPECT_EQ(tree.GetSelectedNode(), static_cast<CNavigatorTreeNode*>(node));
  // Nothing is dropped on either.
  DWORD effect = 7;
  EXPECT_EQ(section->QueryDrop(nullptr, POINT{0, 0}, 0, effect), E_FAIL);
  EXPECT_EQ(effect, 0u);
  EXPECT_EQ(section->Drop(nullptr, POINT{0, 0}), E_FAIL);
}

TEST_F(ExplorerSectionTest, ThePageShowsTheStartFolderAndRecordsEveryMove) {
  CExplorerListBox::SetStartFolder(folder.c_str());
  const int explorerPicks = g_crmGUI_Tree_Item_Explorer.GetValue();
  CTabViewExplorer* page = OpenPage();
  ASSERT_NE(page, nullptr) << "the explorer page is not the active page";
  EXPECT_EQ(g_crmGUI_Tree_Item_Explorer.GetValue(), explorerPicks + 1);
  EXPECT_EQ(page->GetListId(), 2950);
  CExplorerListBox* list = page->GetExplorerList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(page->GetListbox(2950), static_cast<CJorvoBaseListbox*>(list));
  ASSERT_NE(page->GetDesktopTree(), nullptr);
  EXPECT_EQ(page->GetListbox(2957), static_cast<CJorvoBaseListbox*>(page->GetDesktopTree()));
  EXPECT_NE(page->GetPlaylist(2950), nullptr);
  EXPECT_NE(list->GetStyle() & WS_VISIBLE, 0u);

  // The start folder: its folders and media files, as find sees them.
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(list->GetCurrentPathText())), folder);
  EXPECT_EQ(Listed(list), FoundBelow(root.substr(0, root.size() - 1)));
  EXPECT_EQ(Listed(list).count(root + "notiz.txt"), 0u);
  // The status line: the folder and its counts.
  const std::string status = Narrow(page->GetStatusText());
  EXPECT_EQ(status.rfind(Narrow(folder.c_str()) + "    ", 0), 0u) << status;
  EXPECT_GT(status.size(), folder.size() + 4) << status;
  EXPECT_EQ(history.Paths(), std::vector<std::wstring>{folder});

  // Into a folder and back up: each move is one entry and the start folder.
  const std::wstring albums = folder + L"Alben\\";
  ASSERT_TRUE(list->Navigate(albums.c_str(), 0));
  EXPECT_EQ(Listed(list), FoundBelow(root + "Alben"));
  EXPECT_EQ(history.Paths(), (std::vector<std::wstring>{folder, albums}));
  bool ok = false;
  EXPECT_EQ(sonvera::testing::IniValue(fileslist_test::UserIni(), "Explorer", "Path", &ok), Narrow(albums.c_str()));
  EXPECT_TRUE(ok);
  page->GoToParent();
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(list->GetCurrentPathText())), folder);
  // The history keeps one entry of a place (its older copy goes).
  EXPECT_EQ(history.Paths(), (std::vector<std::wstring>{albums, folder}));
  EXPECT_EQ(sonvera::testing::IniValue(fileslist_test::UserIni(), "Explorer", "Path"), Narrow(folder.c_str()));

  // Back to the folder entry: the list goes there, no entry is added.
  auto* albumsEntry = dynamic_cast<CBFITabViewExplorer*>(history.list.GetAt(0));
  ASSERT_NE(albumsEntry, nullptr);
  EXPECT_EQ(albumsEntry->GetOwner(), page);
  EXPECT_EQ(Narrow(albumsEntry->GetDisplayName()), Narrow(albums.c_str()));
  container->BrowseTo(albumsEntry);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(list->GetCurrentPathText())), albums);
  EXPECT_EQ(history.Paths(), (std::vector<std::wstring>{albums, folder}));
  // Back to the folder the list shows already does nothing.
  container->BrowseTo(albumsEntry);
  EXPECT_EQ(history.list.GetCount(), 2);

  // A double click on a folder's row opens it once the click's event is
  // over; on a file's row it opens nothing. The list shows "Alben" now.
  auto row = [&](const wchar_t* wanted) -> COV_OVTLCViewItem* {
    for (COV_OVTLCViewItem* it = list->GetChildItem(nullptr); it != nullptr; it = list->GetNextSiblingItem(it)) {
      auto* item = dynamic_cast<CMVJorvoItem*>(it);
      CFileInfo* record = item != nullptr ? item->CMVJorvoItem::GetFileInfo() : nullptr;
      if (record != nullptr && std::wstring(static_cast<const wchar_t*>(record->GetName())) == wanted) return it;
    }
    return nullptr;
  };
  COV_OVTLCViewItem* fileRow = row(L"drei.mp3");
  ASSERT_NE(fileRow, nullptr);
  list->OnItemDblClick(fileRow, POINT{1, 1});
  navtest_pump();
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(list->GetCurrentPathText())), albums);
  COV_OVTLCViewItem* deeperRow = row(L"Tiefer");
  ASSERT_NE(deeperRow, nullptr);
  list->OnItemDblClick(deeperRow, POINT{1, 1});
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(list->GetCurrentPathText())), albums);  // not yet
  navtest_pump();
  const std::wstring deeper = albums + L"Tiefer\\";
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(list->GetCurrentPathText())), deeper);
  EXPECT_EQ(history.Paths().back(), deeper);
  page->GoToParent();
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(list->GetCurrentPathText())), albums);

  // The drive list's entry has its name.
  ASSERT_TRUE(list->Navigate(CExplorerListBox::kDriveList, 0));
  auto* drives = dynamic_cast<CBFITabViewExplorer*>(history.list.GetAt(history.list.GetCount() - 1));
  ASSERT_NE(drives, nullptr);
  EXPECT_EQ(Narrow(drives->GetDisplayName()), "Arbeitsplatz");
}

// A file deleted in the folder shown (the main window's notice with no new
// path) leaves the list, and the status line counts one file less.
TEST_F(ExplorerSectionTest, AFileGoneFromTheFolderLeavesTheListAndTheStatusCount) {
  CExplorerListBox::SetStartFolder(folder.c_str());
  CTabViewExplorer* page = OpenPage();
  ASSERT_NE(page, nullptr);
  CExplorerListBox* list = page->GetExplorerList();
  ASSERT_NE(list, nullptr);
  EXPECT_NE(Narrow(page->GetStatusText()).find(" in 2 Datei(en)"), std::string::npos) << Narrow(page->GetStatusText());
  fs::remove(root + "eins.mp3");
  list->OnFileChange((folder + L"eins.mp3").c_str(), L"", 0);
  EXPECT_EQ(Listed(list).count(root + "eins.mp3"), 0u);
  EXPECT_NE(Narrow(page->GetStatusText()).find(" in 1 Datei(en)"), std::string::npos) << Narrow(page->GetStatusText());
}

TEST_F(ExplorerSectionTest, TheDesktopTreeBesideTheListShowsItsFolderThereAndFollowsTheList) {
  CExplorerListBox::SetStartFolder(folder.c_str());
  CTabViewExplorer* page = OpenPage();
  ASSERT_NE(page, nullptr);
  navtest_pump();
  CExplorerListBox* list = page->GetExplorerList();
  CDesktopTreeListBox* desktopTree = page->GetDesktopTree();
  ASSERT_NE(list, nullptr);
  ASSERT_NE(desktopTree, nullptr);
  EXPECT_NE(desktopTree->GetStyle() & WS_VISIBLE, 0u);
  // Left of the list, side by side.
  RECT treeRect{}, listRect{};
  desktopTree->GetWindowRect(&treeRect);
  list->GetWindowRect(&listRect);
  EXPECT_LE(treeRect.right, listRect.left);
  EXPECT_GT(treeRect.right - treeRect.left, 50);
  // The tree stands on the start folder.
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(desktopTree->GetCurrentPath())), folder);

  // The list moves: the tree follows, with the folder's parent listed as
  // find sees it.
  const std::wstring albums = folder + L"Alben\\";
  ASSERT_TRUE(list->Navigate(albums.c_str(), 0));
  navtest_pump();
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(desktopTree->GetCurrentPath())), albums);
  std::set<std::string> treeFolders;
  CMVJorvoItem* start = desktopTree->FindPathItem(folder);
  ASSERT_NE(start, nullptr);
  for (COV_OVTLCViewItem* it = desktopTree->GetChildItem(start); it != nullptr; it = desktopTree->GetNextSiblingItem(it)) {
    auto* item = dynamic_cast<CMVJorvoItem*>(it);
    std::wstring path = static_cast<const wchar_t*>(item->CMVJorvoItem::GetFileInfo()->GetPath().ToString());
    path.pop_back();
    std::string host;
    ASSERT_TRUE(sonvera::win32::MapToHostPath(path, sonvera::win32::MapPurpose::Existing, host));
    treeFolders.insert(host + "/");
  }
  std::set<std::string> found;
  for (const std::string& d : FindLines({"find", root.substr(0, root.size() - 1), "-mindepth", "1", "-maxdepth", "1", "-type", "d"}))
    found.insert(d + "/");
  EXPECT_EQ(treeFolders, found);

  // A folder chosen in the tree: the list shows it once the tree's event is
  // over, and it is recorded like any other move.
  CMVJorvoItem* deeper = desktopTree->FindPathItem(albums + L"Tiefer\\");
  if (deeper == nullptr) {
    ASSERT_TRUE(desktopTree->OpenFolderItem(desktopTree->FindPathItem(albums)));
    deeper = desktopTree->FindPathItem(albums + L"Tiefer\\");
  }
  ASSERT_NE(deeper, nullptr);
  desktopTree->CJorvoBaseListbox::SelectItem(deeper, true, false);
  navtest_pump();
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(list->GetCurrentPathText())), albums + L"Tiefer\\");
  EXPECT_EQ(history.Paths().back(), albums + L"Tiefer\\");
  // Enter in the tree on another folder.
  ASSERT_TRUE(desktopTree->Navigate(folder.c_str(), CDesktopTreeListBox::kTreeFlags));
  TLCKEYINFO enter{sizeof(TLCKEYINFO), 1, VK_RETURN, 1, 0};
  desktopTree->OnKeyNotify(&enter);
  navtest_pump();
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(list->GetCurrentPathText())), folder);
  EXPECT_EQ(Listed(list), FoundBelow(root.substr(0, root.size() - 1)));
}

TEST_F(ExplorerSectionTest, TheViewFormsAreCountedAndTheLastOneIsStored) {
  {
    COVIniFile ini(Mapped(fileslist_test::UserIni()).c_str());
    ini.WriteString(L"MasterTab", L"ViewMode", nullptr);
    ini.Save();
  }
  CExplorerListBox::SetStartFolder(folder.c_str());
  const int detail = g_crmGUI_View_Explorer_Detail.GetValue();
  const int listToggle = g_crmGUI_View_Explorer_List_Toggle.GetValue();
  const int detailToggle = g_crmGUI_View_Explorer_Detail_Toggle.GetValue();
  CTabViewExplorer* page = OpenPage();
  ASSERT_NE(page, nullptr);
  CExplorerListBox* list = page->GetExplorerList();
  ASSERT_NE(list, nullptr);
  // Without a stored form: details, the list's mode 5, counted as applied
  // at the set-up.
  EXPECT_EQ(page->GetViewMode(), CTabViewExplorer::eViewDetails);
  EXPECT_EQ(list->GetViewMode(), 5);
  EXPECT_EQ(g_crmGUI_View_Explorer_Detail.GetValue(), detail + 1);
  auto click = [&](UINT id) { page->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); };
  // The button of the form shown changes and counts nothing.
  click(CTabViewExplorer::IDC_BTN_VIEWDETAILS);
  EXPECT_EQ(list->GetViewMode(), 5);
  EXPECT_EQ(g_crmGUI_View_Explorer_Detail_Toggle.GetValue(), detailToggle);
  click(CTabViewExplorer::IDC_BTN_VIEWLIST);
  EXPECT_EQ(page->GetViewMode(), CTabViewExplorer::eViewList);
  EXPECT_EQ(list->GetViewMode(), 6);
  EXPECT_EQ(g_crmGUI_View_Explorer_List_Toggle.GetValue(), listToggle + 1);
  click(CTabViewExplorer::IDC_BTN_VIEWCOVER);
  EXPECT_EQ(page->GetViewMode(), CTabViewExplorer::eViewCover);
  EXPECT_EQ(list->GetViewMode(), 1);

  // The page's section keeps the last form when the page goes.
  tree.RemoveListener(container.get());
  container->DestroyWindow();
  container.reset();
  bool ok = false;
  EXPECT_EQ(sonvera::testing::IniValue(fileslist_test::UserIni(), "MasterTab", "ViewMode", &ok), "1");
  EXPECT_TRUE(ok);
}

}  // namespace
