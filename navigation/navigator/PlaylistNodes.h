#pragma once
// The navigator's "Playlisten" section: its child "Playliste" opens the
// playlist page of the tab container with the main playlist, "Meine
// Playlisten" holds the user's playlist files. The section row itself is
// never selected.

#include "navigation/navigator/NavigatorTreeNode.h"
#include "navigation/tabs/TabPageNode.h"

class CNavigatorTreePLMyListsNode;

class CNavigatorTreeMainPlaylistNode : public CNavigatorTreeNode, public ITabPageNode {
 public:
  CNavigatorTreeMainPlaylistNode();
  bool MayHaveChildren() override { return false; }
  bool HasTabView() override { return true; }
  CString GetIconName() override { return L"PlaylistNode"; }
  ETabPageNode GetTabPageNode() const override { return ETabPageNode::ePlaylist; }
};

class CNavigatorTreePlaylistToplevelNode : public CNavigatorTreeTopLevelNode {
 public:
  explicit CNavigatorTreePlaylistToplevelNode(CNavigatorTree* tree);
  void GetStateKey(CString& key) override { key = L"Playlists"; }
  // Makes "Playliste" (once).
  void Populate() override;
  void SelectionChanging(CNavigatorTree* tree, CNavigatorTreeNode* oldNode, CNavigatorTreeNode* newNode,
                         bool& allow) override;
  CNavigatorTreeMainPlaylistNode* GetMainPlaylistNode() const { return m_pMain; }
  // "Meine Playlisten" with the user's playlist files.
  CNavigatorTreePLMyListsNode* GetMyListsNode() const { return m_pMyLists; }

 private:
  CNavigatorTreeMainPlaylistNode* m_pMain = nullptr;  // the tree's once inserted
  CNavigatorTreePLMyListsNode* m_pMyLists = nullptr;  // the tree's once inserted
};

// Puts the section into the tree's playlist slot.
void RegisterPlaylistSection();
