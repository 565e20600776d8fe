#pragma once
// The "Webradio" branch of the navigator: the section with "Alle Sender",
// "Geplante Timer-Aufnahmen" and "Brimset". Choosing a child shows its
// web-radio page; the planned recordings open the job list's page.

#include "navigation/navigator/NavigatorTreeNode.h"
#include "navigation/tabs/TabPageNode.h"

class CNavigatorTreeWebradioStationsNode : public CNavigatorTreeNode, public ITabPageNode {
 public:
  CNavigatorTreeWebradioStationsNode();
  bool MayHaveChildren() override { return false; }
  bool HasTabView() override { return true; }
  void GetStateKey(CString& key) override { key = L"WebradioNode"; }
  CString GetIconName() override { return L"WebradioNode"; }
  ETabPageNode GetTabPageNode() const override { return ETabPageNode::eWebradioStations; }
};

class CNavigatorTreeWebradioJobsNode : public CNavigatorTreeNode, public ITabPageNode {
 public:
  CNavigatorTreeWebradioJobsNode();
  bool MayHaveChildren() override { return false; }
  bool HasTabView() override { return true; }
  void GetStateKey(CString& key) override { key = L"WebradioJobsNode"; }
  ETabPageNode GetTabPageNode() const override { return ETabPageNode::eWebradioJobs; }
};

class CNavigatorTreeBrimsetNode : public CNavigatorTreeNode, public ITabPageNode {
 public:
  CNavigatorTreeBrimsetNode();
  bool MayHaveChildren() override { return false; }
  bool HasTabView() override { return true; }
  void GetStateKey(CString& key) override { key = L"WebradioBrimsetNode"; }
  CString GetIconName() override { return L"Brimset"; }
  ETabPageNode GetTabPageNode() const override { return ETabPageNode::eBrimset; }
};

class CNavigatorTreeWebradioToplevelNode : public CNavigatorTreeTopLevelNode {
 public:
  explicit CNavigatorTreeWebradioToplevelNode(CNavigatorTree* tree);
  void GetStateKey(CString& key) override { key = L"WebradioNodes"; }
  // Makes the three children (once).
  void Populate() override;
  // Only the section row is refused; every child may be chosen.
  void SelectionChanging(CNavigatorTree* tree, CNavigatorTreeNode* oldNode, CNavigatorTreeNode* newNode,
                         bool& allow) override;

  CNavigatorTreeWebradioJobsNode* GetJobsNode() const { return m_pJobs; }

 private:
  CNavigatorTreeWebradioStationsNode* m_pStations = nullptr;  // the tree's once inserted
  CNavigatorTreeWebradioJobsNode* m_pJobs = nullptr;
  CNavigatorTreeBrimsetNode* m_pBrimset = nullptr;
};

// Puts the section into the tree's web-radio slot.
void RegisterWebradioSection();
