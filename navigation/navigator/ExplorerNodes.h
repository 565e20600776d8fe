#pragma once
// The navigator's "Mein Computer" section: its one child "Meine Laufwerke"
// opens the explorer page of the tab container. The section row itself is
// never selected.

#include "navigation/navigator/NavigatorTreeNode.h"
#include "navigation/tabs/TabPageNode.h"

class CNavigatorTreeExplorerNode : public CNavigatorTreeNode, public ITabPageNode {
 public:
  static constexpr int kOrderIndex = 7;
  CNavigatorTreeExplorerNode();
  bool MayHaveChildren() override { return false; }
  bool HasTabView() override { return true; }
  CString GetIconName() override { return L"ExplorerNode"; }
  ETabPageNode GetTabPageNode() const override { return ETabPageNode::eExplorer; }
};

class CNavigatorTreeExplorerToplevelNode : public CNavigatorTreeTopLevelNode {
 public:
  explicit CNavigatorTreeExplorerToplevelNode(CNavigatorTree* tree);
  void GetStateKey(CString& key) override { key = L"ExplorerNodes"; }
  // Makes "Meine Laufwerke" (once).
  void Populate() override;
  // Drops go to the explorer node, which takes none.
  HRESULT QueryDrop(IDataObject* data, POINT point, DWORD keyState, DWORD& effect) override;
  HRESULT Drop(IDataObject* data, POINT point) override;
  // Only the section row is refused; every other node may be chosen.
  void SelectionChanging(CNavigatorTree* tree, CNavigatorTreeNode* oldNode, CNavigatorTreeNode* newNode,
                         bool& allow) override;

  CNavigatorTreeExplorerNode* GetExplorerNode() const { return m_pExplorer; }

 private:
  CNavigatorTreeExplorerNode* m_pExplorer = nullptr;  // the tree's once inserted
};

// Puts the section into the tree's explorer slot.
void RegisterExplorerSection();
