#pragma once
// CTabViewFV: the tab page of a filtered file view of the library. The view
// core fills the page's file-view list on its own thread; above the list sit
// the search field, the view buttons (list and cover form) and the filter
// button, below it the status line; the filter pane (up to three filter
// columns of the core) shows above the list while the filter button is
// checked. The page records its state as browse entries (search text,
// filters) for the main window's history and for its navigator node.
//
// The page does not own its core: the combined core (shared by every
// file-view page) hands the core's output to this page's list. All of it
// runs on the GUI thread.

#include <memory>

#include "appgui/PageCheckButton.h"
#include "appgui/PagePushButton.h"
#include "navigation/tabs/TabView.h"
#include "platform/mfc/Controls.h"
#include "skin/treelist/TreeListBaseListbox.h"
#include "views/core/FTFVCore.h"
#include "views/core/FVCombinedCore.h"
#include "views/lists/FTFVFilterDlg.h"

class CFTFVCoreBrowseInfo;
class CFVFilesListbox;
class CNavigatorTreeNode;

// Who hears the title chosen in a library page's list (the cover preview
// shows its cover); called on the GUI thread. Answers the previous one;
// null: nobody.
using SelectedTitleFollower = void (*)(const CFileInfo& record);
SelectedTitleFollower SetSelectedTitleFollower(SelectedTitleFollower follower);

class CTabViewFV : public CTabView,
                   public IFTFVCoreListener,
                   public IFTFVFilterDlgListener {
 public:
  enum : UINT {
    IDC_MAIN_AREA = 6618,
    IDC_SEARCH_PATH = 1244,
    IDC_BTN_VIEWLIST = 6775,
    IDC_BTN_VIEWCOVER = 6777,
    IDC_BTN_FILTER = 5233,
    IDC_BTN_FILTER_H = 7239,
    IDC_STC_STATUS_BAR = 6998,
    IDC_BTN_CLEAR_SEARCH = 6791,
  };
  static constexpr int kLibraryListId = 2972;
  // The list's place among the window's keyboard targets.
  static constexpr int kKeyboardPriority = 20;
  enum EViewMode { eViewList = 0, eViewCover = 1, eViewPanorama = 2, eViewTouch = 3 };

  // `combined` and `core` are not owned; either may be null (the page then
  // shows an empty list). `node` is the navigator node the page is made for.
  CTabViewFV(CFVCombinedCore* combined, CFTFVCore* core, IBrowseHistoryListener* owner, CWnd* parent,
             CNavigatorTreeNode* node, UINT templateId);
  ~CTabViewFV() override;

  BOOL OnInitDialog() override;

  // ---- CTabView ----
  CJorvoBaseListbox* GetListbox(int listId) override;
  // The player plays the page's list through the list itself.
  IPlaylist* GetPlaylist(int listId) override;
  CContentView* GetContentView() override;
  void ShowNode(CNavigatorTreeNode* node) override;
  void RestoreBrowseInfo(CBFITabView* entry) override;
  int IsSidePaneShown() override { return m_nSidePaneState; }
  void ShowSidePane(int state) override { m_nSidePaneState = state; }
  bool HasSidePane() override { return true; }
  int GetListId() override { return kLibraryListId; }
  bool FocusSearch() override;
  bool HasAdviserPane() override { return true; }
  bool AllowsCollectionAdvice() override { return true; }

  // ---- own operations ----
  // Records the page's state; without an entry a new one is made.
  virtual void Browse(CFTFVCoreBrowseInfo* entry, bool addToHistory);
  virtual void OnSearchChanged();
  virtual void OnSearchKillFocus();
  virtual void OnSearchSetFocus();
  virtual void OnClearSearch();
  virtual void OnViewList();
  virtual void OnViewCover();
  virtual void ApplyViewMode();

  // Gives a page that was made without core its core (and the combined
  // core that shows it): the list, the filter pane and the status follow
  // it from now on, and the node shown last is shown again with it. False
  // when the page has a core already or `core` is null.
  virtual bool AttachCore(CFVCombinedCore* combined, CFTFVCore* core);

  void ToggleFilterPane();
  bool IsFilterPaneShown() const { return m_bFilterShown; }
  // The text becomes the search text and goes to the core.
  int SearchFor(const wchar_t* text);
  void SetStatusText(const wchar_t* text);
  virtual void SetViewMode(int mode);

  int GetViewMode() const { return m_nViewMode; }
  const OvOSAL::OvString& GetSearchText() const { return m_strSearch; }
  OvOSAL::OvString GetStatusText() const;
  CFVFilesListbox* GetFilesListbox() const { return m_pList; }
  CFTFVFilterDlg& GetFilterPane() { return m_filterPane; }
  CFTFVCoreBrowseInfo* GetCurrentBrowseInfo() const { return m_pCurrent; }
  CFTFVCore* GetViewCore() const { return m_pCore; }

  // ---- IFTFVCoreListener ----
  void OnCoreEvent(int kind, CFTFVCore* core) override;
  // ---- IFTFVFilterDlgListener ----
  void OnLastFilterRemoved() override;
  void OnFiltersChanged() override;

 protected:
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnSearchChangedMsg() { OnSearchChanged(); }
  afx_msg void OnSearchKillFocusMsg() { OnSearchKillFocus(); }
  afx_msg void OnSearchSetFocusMsg() { OnSearchSetFocus(); }
  afx_msg void OnClearSearchMsg() { OnClearSearch(); }
  afx_msg void OnViewListMsg() { OnViewList(); }
  afx_msg void OnViewCoverMsg() { OnViewCover(); }
  afx_msg void OnFilterButton() { ToggleFilterPane(); }
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 protected:
  // The page's list as the combined core sees it (its content view names
  // clash with the page's own).
  class ManagedList : public IFVManagedList {
   public:
    explicit ManagedList(CTabViewFV& page) : m_page(page) {}
    IFTFVContentView* GetContentView() override;
    int GetListId() const override { return kLibraryListId; }
    void ShowList(bool show) override;
    CActiveKeyboardTarget* GetKeyboardTarget() override;

   private:
    CTabViewFV& m_page;
  };

  // A double click or Enter on a title of the list plays it: the list
  // becomes the player's playlist.
  class ListEvents : public COV_OVTLCBaseListboxListener {
   public:
    explicit ListEvents(CTabViewFV& page) : m_page(page) {}
    bool OnDoubleClick(COV_Sender&, COV_OVTLCViewItem* item, POINT) override;
    // The first chosen row's title goes to the selected-title follower.
    bool OnSelectionChanged(COV_Sender&, int kind) override;

   private:
    CTabViewFV& m_page;
  };

  void CreateList();
  // The page's list object and its columns (the library's list by
  // default); CreateList makes its window with the page's list id.
  virtual CFVFilesListbox* NewList();
  virtual void SetUpList(CFVFilesListbox* list);
  // A double click or Enter on a row: the library page plays the title
  // with the list as the player's playlist.
  virtual void ActivateListItem(COV_OVTLCViewItem* item);
  // Places the bar, the filter pane, the list and the status line.
  virtual void PlaceControls();
  // The core's part of the page's set-up: the filter pane's kinds, the
  // list shown through the combined core, the view mode.
  void ConnectCore();
  void UpdateStatus();
  void AttachFilterList();

  CStatic m_status;
  CPageCheckButton m_btnFilter;
  CPageCheckButton m_btnList;
  CPageCheckButton m_btnCover;
  CPagePushButton m_btnClear;
  CEdit m_search;
  int m_nViewMode = eViewList;
  int m_nPreviousViewMode = eViewList;
  OvOSAL::OvString m_strSearch;
  CFTFVCoreBrowseInfo* m_pCurrent = nullptr;
  CFVCombinedCore* m_pCombined;
  CFTFVCore* m_pCore;
  CFVFilesListbox* m_pList = nullptr;
  CFTFVFilterDlg m_filterPane;
  OvOSAL::OvString m_strVerticalFilters;
  CNavigatorTreeNode* m_pNode;
  ManagedList m_managed{*this};
  ListEvents m_listEvents{*this};
  bool m_bFilterShown = false;
  int m_nRestoring = 0;
  int m_nSidePaneState = 0;
  bool m_bInitialising = false;
  bool m_bSetting = false;
  // The 3D view takes the core (from its busy notice until it is shown).
  bool m_bPanoramaBusy = false;
  // The list gets the core back once the 3D view is no longer busy.
  bool m_bListReattachPending = false;
};
