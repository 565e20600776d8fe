#pragma once
// The navigator nodes of the dynamic playlists below "Playlisten": one per
// library query (DynamicPlaylists.h). Choosing one shows the query's player
// playlist on the playlist page; the nodes are read-only (no rename, no
// delete). GUI thread only.

#include "navigation/navigator/NavigatorTreeNode.h"
#include "navigation/tabs/TabPageNode.h"

class CDynamicListboxFilter;
class CNavigatorTree;

class CNavigatorTreeDynamicPLNode : public CNavigatorTreeNode, public ITabPageNode {
 public:
  enum : UINT { kMenuDynamic = 5900, kCommandOpen = 4406 };

  // Takes a reference to the filter; the node's text is its name, its
  // order index the list's place in the section.
  explicit CNavigatorTreeDynamicPLNode(CDynamicListboxFilter* filter);
  ~CNavigatorTreeDynamicPLNode() override;

  CDynamicListboxFilter* GetFilter() const { return m_pFilter; }
  UINT GetTextId() const;
  bool IsReadOnly() const { return true; }

  bool MayHaveChildren() override { return false; }
  bool HasTabView() override { return true; }
  int GetCapabilities() override { return 3; }
  UINT GetDragCursorId(bool copy) override { return copy ? 1023 : 1014; }
  // The list's icon key ("FavouriteSongs"), else the playlist icon.
  CString GetIconName() override;
  ETabPageNode GetTabPageNode() const override { return ETabPageNode::ePlaylist; }
  // Only the favourites list takes drops: files carried by their paths
  // (link, 4); every other list refuses (E_FAIL, effect 0).
  HRESULT QueryDrop(IDataObject* data, POINT point, DWORD keyState, DWORD& effect) override;
  // The dropped library titles become favourites (those that are already
  // stay as they are); the shown list follows when it is chosen again.
  HRESULT Drop(IDataObject* data, POINT point) override;
  // "Öffnen..." only.
  void ShowContextMenu(CNavigatorTree* tree, POINT point) override;
  // "Öffnen..." chooses the node, which shows the list on the playlist
  // page; true when it was the node's command.
  bool RunCommand(CNavigatorTree* tree, UINT id);

  // Refill bookkeeping of the section.
  bool m_keep = true;

 private:
  CDynamicListboxFilter* m_pFilter;  // counted
};

// Puts a node for the filter below the section unless a child of that text
// is there already (which then keeps its mark); the node, or null.
CNavigatorTreeDynamicPLNode* AddDynamicNode(CNavigatorTree* tree, CNavigatorTreeNode* section,
                                            CDynamicListboxFilter* filter);
