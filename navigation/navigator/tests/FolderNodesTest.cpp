// The device section's folder nodes: the maker gives a CD folder for a
// folder on a drive (a player's folders are tested with the players), the folders' fixed
// values, and their menus as the popup reaches the tracker: a folder keeps
// six entries ("Einfügen" grey with nothing to paste), a CD's folder none.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "navigation/navigator/DriveNodes.h"
#include "navigation/navigator/FolderNodes.h"
#include "navigation/navigator/tests/NavigatorTestSupport.h"
#include "skin/controls/Menu.h"

namespace {

std::vector<std::pair<UINT, bool>> MenuItems(COV_Menu* popup) {
  std::vector<std::pair<UINT, bool>> out;  // id, greyed
  HMENU h = popup->GetSafeHmenu();
  for (int i = 0; i < ::GetMenuItemCount(h); ++i) {
    const UINT id = ::GetMenuItemID(h, i);
    if (id == 0 || id == static_cast<UINT>(-1)) continue;  // separators
    out.emplace_back(id, (::GetMenuState(h, id, MF_BYCOMMAND) & MF_GRAYED) != 0);
  }
  return out;
}

// A folder of no particular device.
class PlainFolder : public CNavigatorTreeNodeFolder {
 public:
  PlainFolder(CNavigatorTreeDeviceNode* device, const wchar_t* path) : CNavigatorTreeNodeFolder(nullptr, device, path) {}
  ETabPageNode GetTabPageNode() const override { return ETabPageNode::eFolderPortable; }
};

class FolderNodesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::OleInitialize(nullptr);
    saved = CNavigatorTreeDeviceToplevelNode::FolderNodes();
    savedTracker = CNavigatorTreeDeviceNodeKontextMenu::TrackMenu();
    CNavigatorTreeDeviceNodeKontextMenu::TrackMenu() = [this](COV_Menu* popup, CWnd*, POINT) {
      shown = true;
      seen = MenuItems(popup);
      return 0u;
    };
    ::OpenClipboard(nullptr);
    ::EmptyClipboard();
    ::CloseClipboard();
  }
  void TearDown() override {
    CNavigatorTreeDeviceToplevelNode::FolderNodes() = saved;
    CNavigatorTreeDeviceNodeKontextMenu::TrackMenu() = savedTracker;
  }
  CNavigatorTreeDeviceToplevelNode::FolderNodeFactory saved;
  CNavigatorTreeDeviceNodeKontextMenu::MenuTracker savedTracker;
  std::vector<std::pair<UINT, bool>> seen;
  bool shown = false;
};

TEST_F(FolderNodesTest, ADrivesFolderIsACdFolderWithTheFoldersValues) {
  RegisterFolderNodes();
  ASSERT_TRUE(CNavigatorTreeDeviceToplevelNode::FolderNodes());
  CNavigatorTreeCDNode drive(nullptr, L"D:\\");
  std::unique_ptr<CNavigatorTreeDeviceNode> made(
      CNavigatorTreeDeviceToplevelNode::FolderNodes()(nullptr, &drive, L"D:\\Musik"));
  auto* folder = dynamic_cast<CNavigatorTreeNodeFolderCD*>(made.get());
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->GetDeviceNode(), &drive);
  EXPECT_EQ(std::wstring(folder->GetPath()), L"D:\\Musik");
  EXPECT_EQ(folder->GetMenuId(), 1639u);
  EXPECT_EQ(std::wstring(folder->GetExpanderName()), L"FolderParent");
  EXPECT_EQ(std::wstring(folder->GetIconName()), L"Folder");
  CString key;
  folder->GetStateKey(key);
  EXPECT_EQ(std::wstring(key), L"Folder");
  EXPECT_TRUE(folder->MayHaveChildren());
  EXPECT_TRUE(folder->HasTabView());
  EXPECT_EQ(folder->GetCapabilities(), 1);
  EXPECT_EQ(folder->GetTabPageNode(), ETabPageNode::eFolderCD);

  // A folder on something else than a drive is not the CD family's.
  PlainFolder player(nullptr, L"P:\\");
  EXPECT_EQ(CNavigatorTreeDeviceToplevelNode::FolderNodes()(nullptr, &player, L"P:\\Musik"), nullptr);
  EXPECT_EQ(CNavigatorTreeDeviceToplevelNode::FolderNodes()(nullptr, nullptr, L"D:\\Musik"), nullptr);
}

TEST_F(FolderNodesTest, AFolderKeepsSixEntriesAndACdFolderNone) {
  CNavigatorTreeCDNode drive(nullptr, L"D:\\");
  PlainFolder folder(&drive, L"D:\\Musik");
  folder.ShowContextMenu(nullptr, POINT{1, 1});
  EXPECT_TRUE(shown);
  EXPECT_EQ(seen, (std::vector<std::pair<UINT, bool>>{{eCmdNewFolder, false},
                                                      {eCmdCut, false},
                                                      {eCmdCopy, false},
                                                      {eCmdPaste, true},
                                                      {eCmdRename, false},
                                                      {eCmdDelete, false}}));
  shown = false;
  seen = {{1, false}};
  CNavigatorTreeNodeFolderCD cd(nullptr, &drive, L"D:\\Musik");
  cd.ShowContextMenu(nullptr, POINT{1, 1});
  // The menu opens without entries.
  EXPECT_TRUE(shown);
  EXPECT_TRUE(seen.empty());
}

}  // namespace
