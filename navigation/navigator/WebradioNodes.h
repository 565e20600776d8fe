#pragma once
// The "Webradio" branch of the navigator: the section with "Alle Sender",
// "Geplante Timer-Aufnahmen" and "Brimset". Choosing a child shows its
// web-radio page; the planned recordings open the job list's page. The
// section's row carries "Aktualisieren", which checks the station list's
// version on the station manager's worker and offers the newer list.

#include <atomic>
#include <mutex>
#include <string>

#include "foundation/ThreadSynchronizer.h"
#include "navigation/navigator/NavigatorTreeNode.h"
#include "navigation/navigator/NavigatorTreeNodeButtons.h"
#include "navigation/tabs/TabPageNode.h"
#include "webradio/StationManager.h"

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
  // Stations dragged from the station list (list 2962) are linked (effect
  // 4); anything else is refused.
  HRESULT QueryDrop(IDataObject* data, POINT point, DWORD keyState, DWORD& effect) override;
  // The first dropped station becomes a timer recording: its job dialog
  // first, the job list gets it only when the user confirms. Without the
  // recording part the drop is refused with its message.
  HRESULT Drop(IDataObject* data, POINT point) override;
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

class CNavigatorTreeWebradioToplevelNode : public CNavigatorTreeTopLevelNode,
                                           public INavigatorWebradioNodeDlg,
                                           public IStationManager,
                                           public CThreadSynchronizer {
 public:
  explicit CNavigatorTreeWebradioToplevelNode(CNavigatorTree* tree);
  ~CNavigatorTreeWebradioToplevelNode() override;
  void GetStateKey(CString& key) override { key = L"WebradioNodes"; }
  // Makes the three children (once).
  void Populate() override;
  // Only the section row is refused; every child may be chosen.
  void SelectionChanging(CNavigatorTree* tree, CNavigatorTreeNode* oldNode, CNavigatorTreeNode* newNode,
                         bool& allow) override;

  CNavigatorTreeWebradioJobsNode* GetJobsNode() const { return m_pJobs; }
  CNavigatorTreeWebradioStationsNode* GetStationsNode() const { return m_pStations; }
  CNavigatorTreeBrimsetNode* GetBrimsetNode() const { return m_pBrimset; }
  CNavigatorTreeWebradioNodeDlg* GetButtonDialog() const { return m_pDialog; }

  // "Aktualisieren": the version check of the station list on the station
  // manager's worker (the tree stays usable meanwhile), then the answer to
  // its offer: the station update at once for a newer list, a question for
  // the same one; a check that reads no version says so. Without a
  // station-list address the lists are not available.
  void UpdateButtonPressed() override;
  void OnVersionInfo(int main, int sub, bool automatic, bool async) override;
  void OnVersionCheckFailed() override;

 protected:
  void OnSynchronize(DWORD argument) override;

 private:
  CNavigatorTreeWebradioNodeDlg* m_pDialog = nullptr;  // the row's, owned by the node
  enum : DWORD { eTaskOffer = 1, eTaskCheckFailed = 2 };
  void Post(DWORD task);
  std::atomic<int> m_offerMain{0}, m_offerSub{0};
  bool m_waitingForCheck = false;  // GUI thread only
  bool m_listening = false;
  CNavigatorTreeWebradioStationsNode* m_pStations = nullptr;  // the tree's once inserted
  CNavigatorTreeWebradioJobsNode* m_pJobs = nullptr;
  CNavigatorTreeBrimsetNode* m_pBrimset = nullptr;
};

// Puts the section into the tree's web-radio slot.
void RegisterWebradioSection();
