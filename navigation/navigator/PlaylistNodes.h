#pragma once
// The navigator's "Playlisten" section: its child "Playliste" opens the
// playlist page of the tab container with the main playlist, "Meine
// Playlisten" holds the user's playlist files. The section row itself is
// never selected.

#include "navigation/navigator/NavigatorTreeNode.h"
#include "navigation/navigator/NavigatorTreeNodeButtons.h"
#include "navigation/tabs/TabPageNode.h"

#include <vector>

class CDynamicListboxFilter;
class CNavigatorTreeDynamicPLNode;
class CNavigatorTreePLLirumFolderListNode;
class CNavigatorTreePLMyListsNode;

class CNavigatorTreeMainPlaylistNode : public CNavigatorTreeNode, public ITabPageNode {
 public:
  CNavigatorTreeMainPlaylistNode();
  bool MayHaveChildren() override { return false; }
  bool HasTabView() override { return true; }
  CString GetIconName() override { return L"PlaylistNode"; }
  ETabPageNode GetTabPageNode() const override { return ETabPageNode::ePlaylist; }
};

class CNavigatorTreePlaylistToplevelNode : public CNavigatorTreeTopLevelNode,
                                           public INavigatorTreePLMyListsNodeDlg,
                                           public INavigatorTreePLLirumFolderListNodeDlg {
 public:
  // Makes the five dynamic lists' filters.
  explicit CNavigatorTreePlaylistToplevelNode(CNavigatorTree* tree);
  ~CNavigatorTreePlaylistToplevelNode() override;
  void GetStateKey(CString& key) override { key = L"Playlists"; }
  // Makes "Playliste", the dynamic lists, "Meine Playlisten" and
  // "Auto-Playlisten" (once).
  void Populate() override;
  void SelectionChanging(CNavigatorTree* tree, CNavigatorTreeNode* oldNode, CNavigatorTreeNode* newNode,
                         bool& allow) override;
  // Drops on the section row go to "Meine Playlisten": a new playlist.
  HRESULT QueryDrop(IDataObject* data, POINT point, DWORD keyState, DWORD& effect) override;
  HRESULT Drop(IDataObject* data, POINT point) override;
  CNavigatorTreeMainPlaylistNode* GetMainPlaylistNode() const { return m_pMain; }
  // "Meine Playlisten" with the user's playlist files.
  CNavigatorTreePLMyListsNode* GetMyListsNode() const { return m_pMyLists; }
  // "Auto-Playlisten" with the generated playlists.
  CNavigatorTreePLLirumFolderListNode* GetAutoListsNode() const { return m_pAutoLists; }
  // The filters of the dynamic lists in their fixed order.
  const std::vector<CDynamicListboxFilter*>& GetDynamicFilters() const { return m_filters; }
  // The dynamic list's node of a filter text id, else null.
  CNavigatorTreeDynamicPLNode* FindDynamicNode(UINT textId);
  // 64698 "Meine Playlisten", 64701 "Auto-Playlisten"; any other id: the first child whose text is
  // that string.
  CNavigatorTreeNode* FindChildByTextId(UINT textId);

  // "Neue Playliste" on "Meine Playlisten": a new empty playlist through
  // the main controller.
  void NewPlaylistButtonPressed() override;
  // "Auto-Playliste" on "Auto-Playlisten": the playlist generator over the
  // file chosen in the main window's current view, its dialog first.
  void AutoPlaylistButtonPressed() override;

 private:
  CNavigatorTreeMainPlaylistNode* m_pMain = nullptr;  // the tree's once inserted
  CNavigatorTreePLMyListsNode* m_pMyLists = nullptr;  // the tree's once inserted
  CNavigatorTreePLLirumFolderListNode* m_pAutoLists = nullptr;  // the tree's once inserted
  std::vector<CDynamicListboxFilter*> m_filters;      // one reference each
};

// Puts the section into the tree's playlist slot.
void RegisterPlaylistSection();
