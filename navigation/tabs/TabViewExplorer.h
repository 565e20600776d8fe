#pragma once
// CTabViewExplorer: the tab page that shows the file system through the
// explorer list (list id 2950): the start folder when a node opens the
// page, the desktop tree (list id 2957) on the left, a parent-folder
// button, three view forms (list, cover: every row with its picture in a
// tile, details) and a status line with
// the folder and its counts. The folder chosen in the tree is shown in the
// list, and the tree follows every folder the list moves to. Every folder the list
// moves to is recorded in the main window's history as a
// CBFITabViewExplorer and becomes the list's start folder.
//
// The page makes its bar, list and status line itself, so that it shows
// with any skin. GUI thread only.

#include <string>

#include "appgui/PageCheckButton.h"
#include "appgui/PagePushButton.h"
#include "navigation/tabs/TabView.h"
#include "platform/mfc/Controls.h"
#include "skin/treelist/TreeListBaseListbox.h"
#include "views/core/BFITabView.h"
#include "views/lists/ExplorerListbox.h"

class CDesktopTreeDlg;
class CDesktopTreeListBox;

// A folder of the explorer page in the history.
class CBFITabViewExplorer : public CBFITabView {
 public:
  CBFITabViewExplorer(CTabView* owner, const wchar_t* path, const wchar_t* text);
  int GetKind() const override { return kBrowseKindExplorer; }
  OvOSAL::OvString GetDisplayName() const override { return m_strText; }
  void SetDisplayName(const wchar_t* name) override { m_strText = name != nullptr ? name : L""; }
  // The same folder, ignoring case.
  bool IsSameAs(const CBrowseFileInfo* other) const override;
  const OvOSAL::OvString& GetPath() const { return m_strPath; }

 private:
  OvOSAL::OvString m_strPath;
  OvOSAL::OvString m_strText;
};

class CTabViewExplorer : public CTabView, public IExplorerListboxListener {
 public:
  enum : UINT {
    IDD = 32711,
    IDC_MAIN_AREA = 6618,
    IDC_STC_STATUS_BAR = 6998,
    IDC_BTN_PARENT = 6968,
    IDC_BTN_VIEWLIST = 6775,
    IDC_BTN_VIEWCOVER = 6777,
    IDC_BTN_VIEWDETAILS = 6969,
  };
  enum : UINT { IDS_DRIVE_LIST = 62103, IDS_WORK_HISTORY = 15217 };
  enum EViewMode { eViewList = 0, eViewCover = 1, eViewDetails = 2 };
  static constexpr int kListId = CExplorerListBox::kListId;
  // The list's place among the window's keyboard targets.
  static constexpr int kKeyboardPriority = 21;
  // The list's flags when a node opens the page.
  static constexpr DWORD kShowFolderFlags = 49;
  static constexpr const wchar_t* kLayoutFile = L"Dialogs\\TabViewExplorer.ini";

  CTabViewExplorer(IBrowseHistoryListener* owner, CWnd* parent);
  ~CTabViewExplorer() override;

  BOOL OnInitDialog() override;
  int GetDialogTemplateId() const override { return static_cast<int>(IDD); }
  OvOSAL::OvString GetLayoutFile() const override { return OvOSAL::OvString(kLayoutFile); }
  bool LoadSettings() override;
  bool SaveSettings() override;

  // ---- CTabView ----
  CJorvoBaseListbox* GetListbox(int listId) override;
  IPlaylist* GetPlaylist(int listId) override;
  CContentView* GetContentView() override;
  void ShowNode(CNavigatorTreeNode* node) override;
  void RestoreBrowseInfo(CBFITabView* entry) override;
  int IsSidePaneShown() override { return m_nSidePaneState; }
  void ShowSidePane(int state) override { m_nSidePaneState = state; }
  bool HasSidePane() override { return true; }
  int GetListId() override { return kListId; }
  void CreateNewFolder() override;
  bool HasAdviserPane() override { return true; }
  bool AllowsCollectionAdvice() override { return true; }

  // ---- own operations ----
  // The list goes to the parent folder; the new folder is recorded.
  void GoToParent();
  // The mode of the radio group; the list takes its form.
  void SetViewMode(int mode);
  void ApplyViewMode(int oldMode);
  // The list goes to the path (the container's path requests); the list.
  CExplorerListBox* ShowPath(const wchar_t* path);
  void AddPathToHistory(const wchar_t* path);
  void UpdateStatusText();

  int GetViewMode() const { return m_nViewMode; }
  CExplorerListBox* GetExplorerList() const { return m_pList; }
  OvOSAL::OvString GetStatusText() const;

  // ---- IExplorerListboxListener ----
  void OnDirectoryChanged(CExplorerListBox* list) override;
  // A row that left the list (its file went away): the counts follow.
  void OnExplorerItemRemoved(CExplorerListBox* list, bool wasSelected) override;

  CDesktopTreeListBox* GetDesktopTree() const;
  // The tree's selection is shown in the list (once the tree's event is
  // over); nothing when the list shows it already.
  void ShowTreeSelection();
  static constexpr int kTreeWidth = 240;

  // A double click or Enter on a row of the list: a folder is opened once
  // the list's event is over (opening refills the list, which deletes the
  // row the event is about).
  void OnListItemActivated(COV_OVTLCViewItem* item);
  enum : UINT { WM_OPEN_FOLDER = WM_APP + 0x2950, WM_SHOW_TREE_FOLDER = WM_APP + 0x2957 };

 protected:
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnDestroy();
  afx_msg void OnParentButton() { GoToParent(); }
  afx_msg void OnViewButton(UINT id);
  afx_msg LRESULT OnOpenFolder(WPARAM, LPARAM);
  afx_msg LRESULT OnShowTreeFolder(WPARAM, LPARAM);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

 private:
  // The list's events as the page takes them (the page's own listener
  // lists are the dialog's).
  class ListEvents : public COV_OVTLCBaseListboxListener {
   public:
    explicit ListEvents(CTabViewExplorer& page) : m_page(page) {}
    bool OnDoubleClick(COV_Sender&, COV_OVTLCViewItem* item, POINT) override {
      m_page.OnListItemActivated(item);
      return false;
    }

   private:
    CTabViewExplorer& m_page;
  };

  // The tree's selection as the page takes it.
  class TreeEvents : public COV_OVTLCBaseListboxListener {
   public:
    explicit TreeEvents(CTabViewExplorer& page) : m_page(page) {}
    bool OnSelectionChanged(COV_Sender&, int) override {
      m_page.OnTreeSelectionChanged();
      return false;
    }

   private:
    CTabViewExplorer& m_page;
  };

  void OnTreeSelectionChanged();
  void CreateTree();
  void CreateList();
  void PlaceControls();
  void CheckViewButtons();

  CExplorerListBox* m_pList = nullptr;  // counted
  CPagePushButton m_btnParent;
  CPageCheckButton m_btnList;
  CPageCheckButton m_btnCover;
  CPageCheckButton m_btnDetails;
  CStatic m_status;
  int m_nViewMode = eViewDetails;
  int m_nSidePaneState = 0;
  bool m_bInitialising = false;
  // The list moves because the page restores an entry: nothing is recorded.
  bool m_bRestoring = false;
  ListEvents m_listEvents{*this};
  TreeEvents m_treeEvents{*this};
  CDesktopTreeDlg* m_pTreeDlg = nullptr;  // owned
  // The list moves because the tree asked: the tree is not moved back.
  bool m_bFollowingTree = false;
  // The folder a double click asked for, opened by the posted message.
  std::wstring m_folderToOpen;
};
