#pragma once
// The panes of the main window that other parts of the program make: the
// navigator tree container, the tab container and the transport console belong to the
// navigation part, which depends on the main window and not the other way
// round. The program installs a factory per pane kind at start; without
// one the main window keeps a placeholder window in the pane's place.

#include <memory>

#include "platform/mfc/AfxWin.h"

class CBrowseFileInfo;
class CContentView;
class CGUIBase_TabView;
class IPlaylist;

// SecondTabContainer: the concrete window's tab container beside the first,
// which follows the navigator's second tree.
enum class EMainWindowPane {
  NavigatorTreeContainer = 0,
  TransportConsole = 1,
  TabContainer = 2,
  SecondTabContainer = 3,
  CoverPreview = 4,
};
constexpr int kMainWindowPaneKinds = 5;

class IMainWindowPane {
 public:
  virtual ~IMainWindowPane() = default;
  // The pane's window object; the same object for the pane's whole life.
  virtual CWnd* GetWnd() = 0;
  // Makes the window as a child of `parent` with the control id at `rect`
  // (parent coordinates); a window that exists already is only moved.
  // False when there is no window.
  virtual bool Make(CWnd* parent, UINT id, const RECT& rect) = 0;
  // The owner's WM_DESTROY, while the windows still exist: the pane keeps
  // its state and leaves what it joined.
  virtual void OnOwnerDestroy() {}
  // The tab container's pane: the console's record button for its current
  // page (a page that records on its own, such as the stations page with
  // its station, or one recording already); false when the page leaves it
  // to the main window's recording (and for the other panes).
  virtual bool HandleRecord() { return false; }
  // The tab container's pane: the content view of its current page; null
  // without one (and for the other panes).
  virtual CContentView* GetCurrentContentView() { return nullptr; }
  // The tab container's pane: its current page's list of that id (the
  // window's GetView); null without one (and for the other panes).
  virtual CWnd* GetListView(int listId) {
    (void)listId;
    return nullptr;
  }
  // The tab container's pane: like GetListView, but a list that is not
  // shown is opened first when a page of its own shows it (the explorer
  // list, 2950: the explorer page becomes the current one); null when
  // there is none (and for the other panes).
  virtual CWnd* OpenListView(int listId) {
    (void)listId;
    return nullptr;
  }
  // The tab container's pane: the playlist object through which the player
  // plays its current page's list of that id; null without one (and for
  // the other panes).
  virtual IPlaylist* GetListPlaylist(int listId) {
    (void)listId;
    return nullptr;
  }
  // The navigator's pane chooses the node of a playlist file (a full path);
  // false when it has none. Other panes have no such nodes.
  virtual bool SelectPlaylistFile(const wchar_t* path) {
    (void)path;
    return false;
  }
  // The navigator's pane: which of its trees the window is or lies in (0 or
  // 1); -1 for a window of neither (and for the other panes).
  virtual int GetTreeOfWindow(HWND window) {
    (void)window;
    return -1;
  }
  // The navigator's pane: its second tree reads its state file. Other panes
  // have no second tree.
  virtual void LoadSecondTreeState() {}
  // The navigator's pane: the second tree chooses its initial node unless
  // it has one; true when it chose one.
  virtual bool SelectSecondTreeDefault() { return false; }
  // The navigator's pane: tree 0's explorer node ("Meine Laufwerke") is
  // marked as the chosen node without its page being shown again (the
  // window opened the explorer page itself), so that a click on the node
  // chosen before shows that node's page again; false without the node.
  virtual bool MarkExplorerNode() { return false; }
  // The navigator's pane: its library section's "Alle Titel" is chosen
  // (the page follows the choice); true when it is the chosen node now.
  // False without a library section (and for the other panes).
  virtual bool SelectLibraryNode() { return false; }
  // The navigator's pane, its device section ("Geräte", tree 1 before tree
  // 0): the drive node of a root ("D:\\") is chosen and scrolled into view;
  // false without a section or such a node. Other panes have none.
  virtual bool SelectDriveNode(const wchar_t* root) {
    (void)root;
    return false;
  }
  // The navigator's pane: in every tree's device section the drive node of
  // the root (when there is one) drops its children and the section's
  // listeners are told to read the drive again; false without a section.
  virtual bool RefreshDriveNode(const wchar_t* root) {
    (void)root;
    return false;
  }
  // The navigator's pane: the device section's row in screen coordinates
  // and the tree's window; false without a section or while the row has no
  // place in the view.
  virtual bool GetDeviceSectionRect(RECT* screen, CWnd** tree) {
    (void)screen;
    (void)tree;
    return false;
  }
  // The navigator's pane: whether the device section shows a player on the
  // drive (0-25), or any player for -1; false for other numbers.
  virtual bool HasPlayerNodeOfDrive(int drive) {
    (void)drive;
    return false;
  }
  // The navigator's pane: the device section's no-device mark (set while
  // the window knows no player: the next player is announced in the tree);
  // false without a section.
  virtual bool SetNoDeviceMark(bool set) {
    (void)set;
    return false;
  }
  // The navigator's pane: the device section brings its player nodes up
  // to date with the portable-device manager.
  virtual void UpdateDeviceEntries() {}
  // The navigator's pane: the portable-device manager's device count, after
  // which the manager is asked to look for devices again; -1 without a
  // manager (and for the other panes).
  virtual int RefreshPortableDevices() { return -1; }
  // The navigator's pane: tree 0 or 1 takes its part of a browse-history
  // entry of a tab page (a library view's entry chooses its node quietly;
  // an entry of a page of the tab container that follows the tree is the
  // tree's as it stands); false when the entry is not the tree's.
  virtual bool TakeHistoryItem(int tree, CBrowseFileInfo* entry) {
    (void)tree;
    (void)entry;
    return false;
  }
  // A tab container's pane: brings back the page of a browse-history entry
  // and has it restore the entry; false when the page is not one of its.
  virtual bool BrowseTo(CBrowseFileInfo* entry) {
    (void)entry;
    return false;
  }
  // A file-change notice of the main window (before the window's own
  // handling): the panes follow what they show of it.
  virtual void OnFileChanged(const wchar_t* oldPath, const wchar_t* newPath, DWORD flags) {
    (void)oldPath;
    (void)newPath;
    (void)flags;
  }
};

// Called while the owner is being constructed: the factory may keep the
// owner but must not use it before the owner's OnInitDialog.
using MainWindowPaneFactory = std::unique_ptr<IMainWindowPane> (*)(CGUIBase_TabView& owner);

// Returns the previous factory of that kind; null removes it.
MainWindowPaneFactory SetMainWindowPaneFactory(EMainWindowPane kind, MainWindowPaneFactory factory);
MainWindowPaneFactory GetMainWindowPaneFactory(EMainWindowPane kind);
// The pane from the installed factory; without one (or when it answers
// null) a placeholder window with the caption.
std::unique_ptr<IMainWindowPane> MakeMainWindowPane(EMainWindowPane kind, CGUIBase_TabView& owner,
                                                    const wchar_t* caption);
