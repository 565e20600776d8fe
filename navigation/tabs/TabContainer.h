#pragma once
// CTabContainer: the child dialog of the main window in which the tab pages
// live. It listens to the navigator tree: choosing a node picks the page of
// the node's class, makes it once, activates it and hands it the node. It is
// the main window's one way to the current page (list, transport, record
// and side-pane requests go to the active page), keeps the two splitter
// check boxes' state for all pages, relays the active page's ITabView
// events to its ITabViewContainerListener listeners and brings a page back
// from a browse-history entry.
//
// Pages are made on first use and live until the container goes; at most
// one is active and shown. Kinds whose page class this program does not
// have yet get a plain page that says so (CTabViewNotAvailable) unless a
// factory for the kind is installed (SetPageFactory).
//
// GUI thread only. Events to the listeners are sent under the lock of the
// listener list.

#include <array>
#include <functional>
#include <memory>

#include "foundation/ListenerAccu.h"
#include "navigation/navigator/INavigatorTree.h"
#include "navigation/tabs/MasterTab.h"
#include "navigation/tabs/TabPageNode.h"
#include "navigation/tabs/TabViewInterfaces.h"

class CBrowseFileInfo;
class CFVCombinedCore;
class CJorvoBaseListbox;
class CNavigatorTreeNode;
class CTabView;
class IPlaylist;

class CTabContainer : public CMasterTab,
                      public INavigatorTree,
                      public ITabView,
                      public CListenerAccu<ITabViewContainerListener> {
 public:
  enum : UINT { IDD = 1615 };
  static constexpr const wchar_t* kLayoutFile = L"Dialogs\\TabContainer.ini";

  // Makes a page of a kind. The page gets the owner and the container; the
  // library, recordings and playlist pages also take GetCombinedCore() and
  // IsPanoramaAllowed(). Returning null (or throwing std::bad_alloc) leaves
  // the kind without page.
  using PageFactory = std::function<std::unique_ptr<CTabView>(IBrowseHistoryListener* owner, CTabContainer* container)>;

  // The owner (the main window's history) and the core (the main window's
  // one combined core) are not owned; both may be null.
  CTabContainer(IBrowseHistoryListener* owner, CFVCombinedCore* core, CWnd* parent);
  ~CTabContainer() override;

  // The container's empty dialog template, registered once where the
  // program has none of its own.
  static void RegisterResources();

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return kLayoutFile; }
  // The container places no controls of its own.
  void MapLayoutControls() override {}
  void OnOK() override {}
  void OnCancel() override {}

  // Installs the maker of a kind's page; only pages not made yet are
  // affected.
  void SetPageFactory(ETabPage page, PageFactory factory);

  // ---- for the main window, in slot order ----
  // Activates the page that owns a tab-page entry and has it restore the
  // entry; entries of pages that are not this container's change nothing.
  virtual void BrowseTo(CBrowseFileInfo* entry);
  virtual void SetActiveView(CTabView* page);
  virtual void ShowSidePane(int state);
  virtual int IsSidePaneShown();
  virtual bool ActiveHasSidePane();
  virtual void CreateNewFolder();
  // `which` true: the first box (IDC_CHK_SPLITTER_1).
  virtual void ShowSplitterCheck(bool show, bool which);
  virtual void SetSplitterCheck(bool checked, bool which);
  // Moves the window to the container's client rectangle.
  virtual void FitView(CWnd* window);

  // ---- forwarded to the active page (0 or false without one) ----
  CJorvoBaseListbox* GetListbox(int listId);
  IPlaylist* GetPlaylist(int listId);
  bool HandlePlay();
  // The record commands go to the page that started a recording, so that it
  // can be stopped while another page is active.
  bool HandleRecord();
  bool HandleRecordOptions();
  bool IsRecording();
  bool StopRecording();

  // ---- other ----
  void AllowPanorama() { m_bPanoramaAllowed = true; }
  bool IsPanoramaAllowed() const { return m_bPanoramaAllowed; }
  CFVCombinedCore* GetCombinedCore() const { return m_pCore; }
  IBrowseHistoryListener* GetOwner() const { return m_pOwner; }
  CTabView* GetActiveView() const { return m_pActive; }
  // The page of a kind, made on first use; null when it cannot be made.
  CTabView* GetPage(ETabPage page);
  // The pages by kind, made on first use (the CD and portable pages' link
  // with the device section is theirs to make once they exist).
  CTabView* GetExplorerPage() { return GetPage(ETabPage::eExplorer); }
  CTabView* GetKelmoPage() { return GetPage(ETabPage::eBurn); }
  CTabView* GetCDPage() { return GetPage(ETabPage::eCD); }
  CTabView* GetBrimsetPage() { return GetPage(ETabPage::eBrimset); }
  CTabView* GetOnlinePage() { return GetPage(ETabPage::eOnline); }
  CTabView* GetPlaylistPage() { return GetPage(ETabPage::ePlaylist); }
  CTabView* GetPortablePage() { return GetPage(ETabPage::ePortable); }
  CTabView* GetWebradioJobsPage() { return GetPage(ETabPage::eWebradioJobs); }
  CTabView* GetWebradioStationsPage() { return GetPage(ETabPage::eWebradioStations); }
  // The page of a kind when it was made, else null.
  CTabView* FindPage(ETabPage page) const;
  // The page is one of this container's.
  bool OwnsPage(const CTabView* page) const;
  // The splitter state the container keeps for all pages.
  bool IsSplitterCheckVisible(bool which) const { return m_splitterVisible[which ? 1 : 0]; }
  bool IsSplitterCheckChecked(bool which) const { return m_splitterChecked[which ? 1 : 0]; }

  void OnNodeSelected(CNavigatorTree* tree, CNavigatorTreeNode* node);
  // The page for a node (made on first use and counted), or null.
  CTabView* SelectPageForNode(CNavigatorTree* tree, CNavigatorTreeNode* node);

  // ---- INavigatorTree: only the selection counts ----
  void SelectionChanging(CNavigatorTree*, CNavigatorTreeNode*, CNavigatorTreeNode*, bool&) override {}
  void SelectionChanged(CNavigatorTree* tree, CNavigatorTreeNode* oldNode, CNavigatorTreeNode* newNode) override;
  void Expanding(CNavigatorTree*, CNavigatorTreeNode*, bool&) override {}
  void Expanded(CNavigatorTree*, CNavigatorTreeNode*) override {}
  void Collapsing(CNavigatorTree*, CNavigatorTreeNode*, bool&) override {}
  void Collapsed(CNavigatorTree*, CNavigatorTreeNode*) override {}
  void LeftButtonDown(CNavigatorTree*, CNavigatorTreeNode*, POINT) override {}
  void RightButtonDown(CNavigatorTree*, CNavigatorTreeNode*, POINT) override {}
  void LeftButtonUp(CNavigatorTree*, CNavigatorTreeNode*, POINT) override {}
  void RightButtonUp(CNavigatorTree*, CNavigatorTreeNode*, POINT) override {}
  void DoubleClick(CNavigatorTree*, CNavigatorTreeNode*, POINT) override {}
  void NodeNotify(CNavigatorTree*, CNavigatorTreeNode*, int) override {}

  // ---- ITabView: the active page's events, relayed to the listeners ----
  void OnSplitterCheckClicked(bool first) override;
  void OnListActivated(CJorvoBaseListbox* list, IPlaylist* playlist) override;
  void OnTouchViewRequested(int flag, int argument) override;

  using CListenerAccu<ITabViewContainerListener>::AddListener;
  using CListenerAccu<ITabViewContainerListener>::RemoveListener;
  using COV_ListenerAccu::AddListener;
  using COV_ListenerAccu::RemoveListener;

 protected:
  afx_msg void OnSize(UINT type, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 private:
  void FireSidePaneState(bool available, bool shown, const wchar_t* caption);
  // Forgets the recording page once it no longer records.
  void CheckRecordingPage();
  void DestroyPage(ETabPage page);

  CTabView* m_pActive = nullptr;
  IBrowseHistoryListener* m_pOwner;
  bool m_bPanoramaAllowed = false;
  std::array<std::unique_ptr<CTabView>, static_cast<size_t>(ETabPage::eCount)> m_pages;
  std::array<PageFactory, static_cast<size_t>(ETabPage::eCount)> m_factories;
  CFVCombinedCore* m_pCore;
  // Index 1: IDC_CHK_SPLITTER_1, index 0: IDC_CHK_SPLITTER_2.
  bool m_splitterVisible[2] = {false, false};
  bool m_splitterChecked[2] = {false, false};
  CTabView* m_pRecordingPage = nullptr;
};

// For the main window's pane factory: a container made as a child window of
// `parent` with control id `id`, placed at `rect`. Null when its window
// cannot be made. The caller registers its ITabViewContainerListener and
// the container's INavigatorTree with the navigator.
std::unique_ptr<CTabContainer> CreateTabContainer(CWnd* parent, UINT id, const RECT& rect,
                                                  IBrowseHistoryListener* owner, CFVCombinedCore* core);
