#pragma once
// CDesktopTreeListBox: the folder tree beside the explorer page's file list
// (list id 2957). It is the explorer list switched to tree mode: the desktop
// at the root with the work history, "Arbeitsplatz" with the drives and the
// folders of the desktop folder below it, and the folders of every drive
// below those. Items grow lazily: a folder shows the expand mark until
// opening it proves that it has no sub-folders. The tree follows file and
// drive changes in place (a new folder appears below its parent, a renamed
// one keeps its selection) and hands its selection to the explorer page as
// a browse state.
//
// CDesktopTreeDlg hosts the tree in the explorer page.
//
// GUI thread only.

#include <set>
#include <string>

#include "appgui/JorvoDialog.h"
#include "appgui/MVJorvoItem.h"
#include "views/lists/ExplorerListbox.h"

class CBrowseFileInfo;

// The desktop, root of the tree: its record is the desktop folder.
class CMVTheDesktopItem : public CMVFileItem {
 public:
  explicit CMVTheDesktopItem(CFileInfo* record) : CMVFileItem(record) {}
};

// "Arbeitsplatz": the drives; its record has the path "DRIVELIST\".
class CMVMyComputerItem : public CMVFileItem {
 public:
  explicit CMVMyComputerItem(CFileInfo* record) : CMVFileItem(record) {}
};

// The work history in the tree; its record has the path "wrkhistlist\".
class CMVWorkHistoryItem : public CMVFileItem {
 public:
  explicit CMVWorkHistoryItem(CFileInfo* record) : CMVFileItem(record) {}
};

class CDesktopTreeListBox : public CExplorerListBox {
 public:
  static constexpr int kListId = 2957;
  // The tree's navigation flags (folders only).
  static constexpr DWORD kTreeFlags = 0x4010;
  // Context menus: the tree folder's, and the hidden-files folder's.
  enum : UINT { IDR_MENU_TREE_FOLDER = 962, IDR_MENU_HIDDEN_FILES = 1147 };
  enum : UINT {
    ID_TREE_DELETE = 34261, ID_TREE_RENAME = 34262, ID_TREE_NEW_FOLDER = 35039, ID_TREE_COPY_TO = 35228,
    ID_TREE_OPEN_EXPLORER = 34238, ID_TREE_ADD_FAVOURITE = 34270, ID_UNHIDE = 32594, ID_SHOW_HIDDEN = 32734,
    ID_SELECT_ALL = 57642
  };

  CDesktopTreeListBox();
  ~CDesktopTreeListBox() override;

  // ---- the tree ----
  // Builds the root on an empty tree, then walks from the item (else the
  // selection, else the root) down to the path, listing and expanding the
  // folders on the way, and selects the path's item. False when the path
  // was not reached (the root stays).
  bool Navigate(const wchar_t* path, DWORD flags, COV_OVTLCViewItem* item = nullptr) override;
  // Lists the folder below `parent` (tree mode); the parent is expanded
  // when it has children afterwards.
  bool ChangeDirectory(const wchar_t* path, DWORD flags, COV_OVTLCViewItem* parent,
                       const wchar_t* target = nullptr) override;
  // Opens a folder item: toggles an item that has children, else lists it;
  // an item that still has no children loses its expand mark.
  bool OpenFolderItem(CMVJorvoItem* item) override;
  void OnItemActivated(CMVJorvoItem* item) override;
  // Every item goes in marked expandable; a record the user hid goes into
  // the hidden-files folder of its parent while hidden files are not shown.
  CMVJorvoItem* AddItem(CFileInfo* record, COV_OVTLCViewItem* parent, bool sorted) override;
  using CExplorerListBox::AddItem;

  // The expand mark: shown until opening the item proves it has no
  // sub-folders.
  bool HasExpandMark(COV_OVTLCViewItem* item) const { return m_expandable.count(item) != 0; }
  void SetExpandMark(COV_OVTLCViewItem* item, bool on);
  bool IsItemExpanded(COV_OVTLCViewItem* item);
  void ExpandTreeItem(COV_OVTLCViewItem* item, bool expand);

  // The part of `path` that lies below the item; empty when the path does
  // not lie below it (or nothing follows).
  std::wstring GetRelativeName(COV_OVTLCViewItem* item, const std::wstring& path);
  // The item of the path (a folder path with its separator) below `start`
  // (the whole tree for null), depth first; null when there is none.
  CMVJorvoItem* FindPathItem(const std::wstring& path, COV_OVTLCViewItem* start = nullptr);

  // ---- file and drive changes ----
  void OnFileChange(const wchar_t* oldPath, const wchar_t* newPath, DWORD flags) override;
  // Kind 1 a drive arrived, 0 a drive changed or went away.
  void OnDriveChange(const wchar_t* drivePath, int kind);
  void OnDeviceChange(const wchar_t* drivePath, bool arrived) override { OnDriveChange(drivePath, arrived ? 1 : 0); }
  bool AddPathToTree(const std::wstring& path, bool select, COV_OVTLCViewItem* item);
  bool RemovePathFromTree(const std::wstring& path, COV_OVTLCViewItem* item);
  bool RenamePathInTree(const std::wstring& newPath, const std::wstring& oldPath, COV_OVTLCViewItem* item);
  // Whether the drive of a root is there with a medium; the drive manager's
  // answer, replaceable for tests.
  static std::function<bool(const wchar_t* root)>& DriveReadyTest();

  // ---- selection and browse states ----
  // The selected item's path; with no selection the list's current path.
  OvOSAL::OvString GetCurrentPath();
  // A CBFISimple (2957, the selected item's path) with one reference for
  // the caller; null without selection.
  CBrowseFileInfo* GetSelectedBrowseState();
  // Only the explorer list's (2950) and the tree's (2957) states move the
  // tree; false for all others.
  bool GoToBrowseState(CBrowseFileInfo* state);
  void EnsureItemVisible(COV_OVTLCViewItem* item);

  // ---- input ----
  // The base's click handling, then: an item with children is expanded
  // unless it already is, any other item is listed.
  void OnCellClick(POINT point, COV_OVTLCViewItem* item) override;
  // Space or Enter posts WM_COMMAND (list id, code 1, the view window) to
  // the parent; other keys restart the list's notice timer (500 ms).
  void OnKeyNotify(TLCKEYINFO* record) override;
  void OnItemExpanded(COV_OVTLCViewItem* item) override;
  void OnItemHover(COV_OVTLCViewItem*, POINT) override {}
  LRESULT QueryMayHaveChildren(HTLITEM element) override;
  LRESULT DrawItem(HDC dc, const RECT& rect, UINT flags, COV_OVTLCViewItem* item) override;
  BOOL DeleteAllItems() override;

  // ---- menus and commands ----
  void BuildContextMenu(COV_Menu* menu, COV_Menu* holders, int x, int y, int flags) override;
  void ShowContextMenu(int x, int y, CWnd* parent, int flags) override;
  int OnCommand(UINT id) override;
  // A new folder in the selected folder, named in the file-name dialog (the
  // typed name made one valid component); it is selected in the tree.
  // False when cancelled or not made.
  bool NewFolder() override;
  // The tree built anew, back on the selected place.
  void RefreshKeepingSelection() override;
  // The id of the menu BuildContextMenu would make for the selection.
  UINT GetTreeMenuId();
  // How a command reaches the main window; without one it is posted to
  // the top-level window the tree sits in.
  static std::function<void(UINT)>& MainWindowCommand();

 protected:
  CMVJorvoItem* AddListedFolder(CFileInfo* record, COV_OVTLCViewItem* parent, DWORD attributes) override;
  void AddTreeRoot() override;
  void AddWorkHistoryItem(COV_OVTLCViewItem* desktop);
  // The item of the hidden-files folder below `parent`, made when missing.
  CMVHiddenFilesFolder* HiddenFolderOf(COV_OVTLCViewItem* parent, bool sorted);
  bool SelectPathInTree(const std::wstring& path, COV_OVTLCViewItem* item);
  // Lists a folder item's sub-folders (once); false when the folder cannot
  // be read.
  bool ListItem(CMVJorvoItem* item);
  void SelectTreeItem(COV_OVTLCViewItem* item);
  CWnd* CommandTarget();

  std::set<COV_OVTLCViewItem*> m_expandable;
  // Items whose folder is a link: never listed, so the tree does not
  // follow a link out of its place (or round a loop).
  std::set<COV_OVTLCViewItem*> m_linked;
};

// The dialog of the explorer page that holds the tree (template 32641, no
// controls of its own; layout "Dialogs\DesktopTreeDlg.ini" with the tree as
// "IDC_MYLIST_DTTREE"). The tree's WM_COMMAND notices go on to the
// dialog's parent.
class CDesktopTreeDlg : public COVJorvoDialog {
 public:
  enum : UINT { IDD = 32641 };
  static constexpr const wchar_t* kTreeControlName = L"IDC_MYLIST_DTTREE";

  explicit CDesktopTreeDlg(CWnd* parent);
  ~CDesktopTreeDlg() override;

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\DesktopTreeDlg.ini"; }
  void MapLayoutControls() override {}
  BOOL OnInitDialog() override;
  // Enter and Escape in the tree end nothing: the dialog is a part of the
  // page.
  void OnOK() override {}
  void OnCancel() override {}

  // The layout's three callbacks for the tree (other names: false).
  bool ConstructNamedControl(const wchar_t* name);
  bool CreateAndPlaceNamedControl(const wchar_t* name, const RECT& rect);
  bool DestroyNamedControl(const wchar_t* name);

  CDesktopTreeListBox* GetTree() const { return m_pTree; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  CDesktopTreeListBox* m_pTree = nullptr;  // counted
};
