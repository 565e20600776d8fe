#pragma once
// The device section of the navigator ("Geräte") and its nodes: the menu
// part all device-like nodes share, the device node base, the portable
// players' node ("Portable Geräte") and one node per player. The section
// is the hub of the device family: it adds and removes drive and player
// nodes when the drive manager and the portable-device manager report
// changes (on any thread; the nodes change on the GUI thread only) and
// passes user requests on to its device-action listeners (the CD and
// portable pages).

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "foundation/ListenerAccu.h"
#include "navigation/console/TransportConsoleState.h"
#include "navigation/navigator/DeviceNodesSeams.h"
#include "navigation/navigator/NavigatorTreeNode.h"
#include "navigation/navigator/NavigatorTreeNodeButtons.h"
#include "navigation/tabs/TabPageNode.h"

class CNavigatorTreeDeviceToplevelNode;
class CNavigatorTreeCDNode;
class COV_Menu;
class CNavigatorTreeKelmoNode;
class CNavigatorTreePortableNode;
class CNavigatorTreePortableTopLevelNode;
class CFileInfoArray;
class COV_ToolTip;
namespace mainwindow_detail {
class CDeviceTip;
}

// What the device section tells the CD and portable pages.
class IListenerDeviceAction {
 public:
  virtual ~IListenerDeviceAction() = default;
  virtual void DriveChanged(int drive) { (void)drive; }
  virtual void ImportRequested(const wchar_t* path) { (void)path; }
  virtual void RefreshRequested(const wchar_t* path) { (void)path; }
  // The console asked to show the playing title, which lies on an optical drive.
  virtual void ShowFileRequested(const CFileInfo& record) { (void)record; }
};

// What the CD and portable lists tell the section as they move through a
// device's folders (on the GUI thread); the section mirrors the folders as
// nodes.
class IListenerDeviceContent {
 public:
  virtual ~IListenerDeviceContent() = default;
  virtual void FolderAdded(const wchar_t* path, const wchar_t* name, int expand, CNavigatorTreeNode* node) = 0;
  virtual void FolderRemoved(const wchar_t* path, CNavigatorTreeNode* node) = 0;
  virtual void FolderShown(const wchar_t* path) = 0;
  virtual void ChildShown(const wchar_t* path, bool flag) = 0;
  virtual void FolderCleared(bool flag) = 0;
};

// Menu commands of the device-like nodes.
enum EDeviceMenuCommand : UINT {
  eCmdImport = 32767,
  eCmdEject = 32768,
  eCmdRefresh = 32769,
  eCmdExplore = 32783,
  eCmdBurnAudioCd = 32770,
  eCmdCut = 32778,
  eCmdCopy = 32779,
  eCmdPaste = 32771,
  eCmdRename = 32780,
  eCmdDelete = 32781,
  eCmdClearBurnList = 32772,
  eCmdNewFolder = 32776,
  eCmdSettings = 32775,
  eCmdHide = 32777,
  eCmdAddDevice = 32773,
  eCmdShowHiddenDevices = 32774,
  eCmdSafelyRemove = 32782,
};

// The context-menu part of the device-like nodes: the id of its menu and
// a handler per command (each doing nothing unless a node overrides it).
class CNavigatorTreeDeviceNodeKontextMenu {
 public:
  explicit CNavigatorTreeDeviceNodeKontextMenu(UINT menuId) : m_menuId(menuId) {}
  virtual ~CNavigatorTreeDeviceNodeKontextMenu() = default;
  UINT GetMenuId() const { return m_menuId; }

  // Opens the popup of the node's menu (skinned by "MAINMENU") at the
  // point, lets PrepareMenu adjust it and runs the chosen command.
  void ShowMenu(CWnd* parent, POINT point);
  // Greys "Einfügen" when the clipboard offers nothing a device list can paste.
  virtual void PrepareMenu(COV_Menu* menu);
  // Runs the handler of a chosen command; false for a command without one.
  bool DispatchCommand(UINT command);
  // How ShowMenu tracks the prepared popup: the chosen command, 0 for none.
  // By default the skinned menu's TrackPopupMenu; tests look at the menu.
  using MenuTracker = std::function<UINT(COV_Menu* popup, CWnd* parent, POINT point)>;
  static MenuTracker& TrackMenu();

  virtual void OnImport() {}
  virtual void OnEject() {}
  virtual void OnRefresh() {}
  virtual void OnExplore() {}
  virtual void OnBurnAudioCd() {}
  virtual void OnCut() {}
  virtual void OnCopy() {}
  virtual void OnPaste() {}
  virtual void OnRename() {}
  virtual void OnDelete() {}
  virtual void OnClearBurnList() {}
  virtual void OnNewFolder() {}
  virtual void OnSettings() {}
  virtual void OnHide() {}
  virtual void OnAddDevice() {}
  virtual void OnShowHiddenDevices() {}
  // Asks for a folder name and has the device make the folder in
  // `folderPath`; releases the device reference in every case. False when
  // the user cancelled or the name was no usable folder name.
  virtual bool CreateDeviceFolder(IPortableDevice* device, const wchar_t* folderPath,
                                  CNavigatorTreeDeviceToplevelNode* section);
  virtual void OnSafelyRemove() {}

  // How CreateDeviceFolder asks for the name (the proposal in, the name
  // out; false on cancel). By default the file-name dialog.
  using FolderNameAsker = std::function<bool(CString& name)>;
  static FolderNameAsker& AskFolderName();

 private:
  UINT m_menuId;
};

// A folder name the user typed, made safe to hand to a device: path
// separators are dropped, and "." and ".." (which name no new folder) give
// the empty text, as does a name of separators only.
CString CleanDeviceFolderName(const wchar_t* name);
// A player's name as the node shows it: with a colon and one of "WPD",
// "WMD" or "POD" in it, the part up to the colon and the character after
// it are dropped ("WPD: Model" shows "Model"); other names stay.
CString PortableDisplayName(const wchar_t* name);
// The drive number (0 for A) of a path with a drive letter, else -1.
int DriveNumberOfPath(const wchar_t* path);

// A node for a drive, the burn list or a device folder.
class CNavigatorTreeDeviceNode : public CNavigatorTreeNode,
                                 public CNavigatorTreeDeviceNodeKontextMenu,
                                 public ITabPageNode {
 public:
  CNavigatorTreeDeviceNode(UINT menuId, CNavigatorTreeDeviceToplevelNode* section, const wchar_t* path);

  LPCWSTR GetColumnTextPtr(int column) override;
  void GetStateKey(CString& key) override { key = L"Devices"; }
  // Makes the node the section's current one; opens no menu for an iPod.
  void ShowContextMenu(CNavigatorTree* tree, POINT point) override;
  // Opens the path in the desktop's file manager (the opener gets the path
  // as one argument, never through a shell).
  void OnExplore() override;

  CString GetPath() const { return m_path; }
  // The shell's display name of the path (the path itself without one).
  CString GetDisplayName() const;
  CNavigatorTreeDeviceToplevelNode* GetSection() const { return m_pSection; }
  // False for the nodes of an iPod and its folders: their menu never opens.
  virtual bool MayShowMenu() { return true; }

 protected:
  CString m_path;
  CNavigatorTreeDeviceToplevelNode* m_pSection;
};

// "Portable Geräte": the players' parent. Busy while the manager searches.
class CNavigatorTreePortableTopLevelNode : public CNavigatorTreeNode,
                                           public CNavigatorTreeDeviceNodeKontextMenu {
 public:
  explicit CNavigatorTreePortableTopLevelNode(CNavigatorTreeDeviceToplevelNode* section);

  LPCWSTR GetColumnTextPtr(int column) override;
  bool MayHaveChildren() override { return true; }
  bool HasTabView() override { return false; }
  void GetStateKey(CString& key) override { key = L"Portables"; }
  CString GetIconName() override { return L"Portables"; }
  void ShowContextMenu(CNavigatorTree*, POINT) override {}  // its menu shows no commands

  bool IsBusy() const { return m_busy; }
  void SetBusy(bool busy) { m_busy = busy; }
  // The manager finished a search (on the GUI thread): not busy any more.
  void OnScanFinished();

 private:
  CNavigatorTreeDeviceToplevelNode* m_pSection;
  bool m_busy = false;
};

class CNavigatorTreePortableNode;
class IProgressElement;

namespace portable_detail {
// Carries a device's and its actions' events to the GUI thread for a node
// that may be gone by the time they arrive: the node detaches it when it
// goes (on the GUI thread), and every queued call looks first.
class CNodeRelay;
}  // namespace portable_detail

// One portable player; it holds a reference to its device. Files, player
// playlists and playlist files dropped or pasted on it are copied to the
// device's root; its row shows a busy animation while the device works
// and its transfers appear in the program's progress display.
class CNavigatorTreePortableNode : public CNavigatorTreeDeviceNode {
 public:
  // Takes a reference of its own.
  CNavigatorTreePortableNode(CNavigatorTreeDeviceToplevelNode* section, IPortableDevice* device);
  ~CNavigatorTreePortableNode() override;

  bool MayHaveChildren() override { return true; }
  bool HasIndependentExpander() override { return true; }
  void GetStateKey(CString& key) override { key = L"Portable"; }
  CString GetIconName() override { return L"Portable"; }
  ETabPageNode GetTabPageNode() const override { return ETabPageNode::ePortable; }
  bool MayShowMenu() override;
  // After the default greying only "Einstellungen..." and "Gerät sicher
  // entfernen" stay.
  void PrepareMenu(COV_Menu* menu) override;
  void OnNewFolder() override;
  void OnPaste() override;
  void OnSettings() override;
  void OnSafelyRemove() override;
  HRESULT QueryDrop(IDataObject* data, POINT point, DWORD keyState, DWORD& effect) override;
  // The real outcome: S_OK once something was queued, E_FAIL otherwise.
  HRESULT Drop(IDataObject* data, POINT point) override;
  bool DrawStateIcon(HDC dc, const RECT& row, RECT& icon) override;

  IPortableDevice* GetDevice() const { return m_pDevice; }
  // Takes the new device object (the same player, reported anew); the
  // device listener moves with it.
  void SetDevice(IPortableDevice* device);
  const CPortableIdentity& GetIdentity() const { return m_identity; }
  // Registers the node's device listener (the section calls it after
  // inserting the node); nothing without a device.
  void AttachDeviceListener();
  // "X:\" of a device that is a drive; false for others.
  bool GetDriveRoot(CString& root);

  // ---- the device's and its actions' events, on the GUI thread ----
  void OnBusyStarted();
  void OnBusyEnded();
  void OnProgress(double fraction, int pending);
  void OnStatusText(const wchar_t* text);
  // The progress display's abort: the device drops its pending actions.
  void OnProgressCancelled();
  // A folder action ended; `expand` is passed on to the section.
  // `origin` is the node whose action it was (this node or one of its
  // folders).
  void OnDirectoryCreated(bool error, const wchar_t* parentPath, const wchar_t* name, CNavigatorTreeNode* origin,
                          int expand);
  // A playlist file to be sent into `target`: with the device's playlist
  // recorder (`mtp`) each entry goes as one of the recorder's entries, else
  // the entries go as files numbered in their play order
  // (portable::TransferPlaylistFiles on the manager's device).
  void OnRecordPlaylist(const wchar_t* file, const wchar_t* target, bool mtp);

  bool IsBusy() const { return m_busy != 0; }
  bool IsProgressShown() const { return m_progressShown != 0; }
  IProgressElement* GetProgressElement() const { return m_pProgress; }
  uint16_t GetAnimationFrame() const { return m_frame; }
  // The listener actions of this node and its folders carry.
  std::shared_ptr<portable_detail::CNodeRelay> GetRelay() const { return m_relay; }

  // ---- what the node and its folders share ----
  // Builds and queues the copies of a drop or paste into `target` (a
  // device folder). False when nothing was queued; the user is told why.
  // `relay` tells the created playlist folders to their node (this node's
  // own when null).
  bool CopyToDevice(CFileInfoArray& records, const wchar_t* target, bool folderNode,
                    std::shared_ptr<portable_detail::CNodeRelay> relay = nullptr);
  // Free bytes of the device (total minus used): the capacity is asked
  // again, a bounded number of times, while the device reports neither a
  // total nor a used value; false when it reports none at all.
  bool QueryFreeSpace(ULONGLONG& free);
  enum : int { kCapacityPolls = 5, kCapacityPollMs = 100 };

  // The icon strip of the busy animation (the skin's image list 19 by
  // default): its image count, and a new icon of an image (the caller
  // destroys it) or null.
  struct BusyIcons {
    std::function<int()> count;
    std::function<HICON(int index)> icon;
  };
  static BusyIcons& AnimationIcons();
  // Whether dropped files need the device preparation step, and the step
  // itself (files in, prepared files out; false when cancelled). Without a
  // step such files are not copied.
  using PreparationStep = std::function<bool(CFileInfoArray& in, CFileInfoArray& out)>;
  static PreparationStep& Preparation();
  // How the row's timer is run while the device is busy (200 ms, each tick
  // redraws the row); the default uses a timer of the tree's window.
  using TickTimer = std::function<void(CNavigatorTreePortableNode* node, bool start)>;
  static TickTimer& AnimationTimer();
  // The playing file's path (the console state's record by default).
  static std::function<CString()>& PlayingFile();

 private:
  void RedrawRow();

  IPortableDevice* m_pDevice = nullptr;
  CPortableIdentity m_identity;
  std::shared_ptr<portable_detail::CNodeRelay> m_relay;
  uint8_t m_busy = 0;
  uint8_t m_progressShown = 0;
  uint16_t m_frame = 0;
  IProgressElement* m_pProgress = nullptr;  // counted
};

// The section "Geräte".
class CNavigatorTreeDeviceToplevelNode : public CListenerAccu<IListenerDeviceAction>,
                                         public CNavigatorTreeTopLevelNode,
                                         public CNavigatorTreeDeviceNodeKontextMenu,
                                         public IListenerDevice,
                                         public IListenerDeviceContent,
                                         public ITransportConsoleDlg,
                                         public IPortableManagerListener,
                                         public IListenerDevicePortableUpdate {
 public:
  explicit CNavigatorTreeDeviceToplevelNode(CNavigatorTree* tree);
  ~CNavigatorTreeDeviceToplevelNode() override;

  // Installs the device section's factory and the tree's drive-node adder,
  // and the main controller's second playlist as the burn list.
  static void Register();

  LPCWSTR GetColumnTextPtr(int column) override;
  void GetStateKey(CString& key) override { key = L"Devices"; }

  // Creates the burn-list node and joins the drive and portable-device
  // managers' listeners.
  void Populate() override;
  // A drive node for the root of `path` (text: the root's display name);
  // a root that has its node already gets no second one.
  bool AddDriveNode(const wchar_t* path);
  // The burn list first, then one node per optical drive the manager reports.
  void RebuildDrives();
  // The drive nodes follow the manager's optical drives: a drive it reports
  // without a node gets one, the node of a drive it reported before and
  // reports no more goes. Runs when the section is filled and at every
  // media and device change.
  void SyncDrives();
  // Menu "Aktualisieren": every child goes, the drives are rebuilt and the
  // players searched for again.
  void OnRefresh() override;
  // The players' node's children go and the manager searches again (also
  // the "Aktualisieren" button of the section's row).
  void UpdateRequested() override;
  // "Aktualisieren" of a drive node: its children go, the listeners are told.
  void RefreshDrive(const wchar_t* path, CNavigatorTreeNode* node);
  // Ejects the drive's medium; false without a drive manager or a drive.
  bool EjectDrive(const wchar_t* root);

  CNavigatorTreeKelmoNode* GetBurnListNode();
  CNavigatorTreePortableTopLevelNode* GetPortablesNode() const { return m_pPortables; }
  CNavigatorTreeDeviceNode* GetCurrentDeviceNode() const { return m_pCurrent; }
  void SetCurrentDeviceNode(CNavigatorTreeDeviceNode* node) { m_pCurrent = node; }
  void RepaintNode(CNavigatorTreeNode* node);
  // Distinct player identities in display order (a node counts when its
  // identity differs from the previous counted one).
  int CountPlayerIdentities();
  // Depth first below `start` (the section when null).
  CNavigatorTreeDeviceNode* FindDeviceNodeByPath(CNavigatorTreeNode* start, const wchar_t* path);
  // The first player node below `start` (the section when null) with the identity.
  CNavigatorTreePortableNode* FindPortableNode(CNavigatorTreeNode* start, const CPortableIdentity& identity);
  // The no-device mark: the main window sets it while the portable-device
  // manager knows no player, so that the next player node this section
  // makes is announced with a tip at "Portable Geräte" (once; the mark is
  // cleared then).
  void SetNoDeviceMark(bool set) { m_noDevice = set; }
  bool HasNoDeviceMark() const { return m_noDevice; }
  // Whether the main window shows and its splitter hides no pane: only then
  // is a new player announced (installed by the main window's navigator
  // pane; without it nothing is announced).
  static std::function<bool()>& NavigatorShown();
  // The tip of the last announcement (null before the first).
  COV_ToolTip* GetAnnouncementTip() const;

  // "Musik importieren..." of a drive: the CD page imports when it is the
  // current page; otherwise an audio CD is imported at once, and for a data
  // disc the drive is selected and the user asked to pick the files.
  void ImportCd(const wchar_t* path);

  // What the section needs of the main window for the import (installed
  // by the main window's part; without them nothing is imported).
  static std::function<bool()>& CdPageIsCurrent();
  static std::function<void(int drive)>& CdImportStarter();
  static std::function<void(const wchar_t* text)>& UserMessage();

  // The folder nodes of drives and players (the folder families install
  // it; without it no folder node is made). `owner` is the drive or
  // player node the folder lies on.
  using FolderNodeFactory = std::function<CNavigatorTreeDeviceNode*(
      CNavigatorTreeDeviceToplevelNode* section, CNavigatorTreeDeviceNode* owner, const wchar_t* path)>;
  static FolderNodeFactory& FolderNodes();

  // False once the section has gone: lists that tell a section about their
  // folders hold it and look first (a list may outlive the navigator).
  std::shared_ptr<const std::atomic<bool>> GetLifeToken() const { return m_alive; }

  // ---- IListenerDeviceContent ----
  void FolderAdded(const wchar_t* path, const wchar_t* name, int expand, CNavigatorTreeNode* node) override;
  void FolderRemoved(const wchar_t* path, CNavigatorTreeNode* node) override;
  void FolderShown(const wchar_t* path) override;
  void ChildShown(const wchar_t* path, bool flag) override;
  void FolderCleared(bool flag) override;

  // ---- events of the managers and the burn list (any thread) ----
  void MediaChanged(int drive, bool arrived) override;
  void DevicesChanged() override;
  void ScanFinished() override;
  // The burn list's entries changed: the burn-list node shows its fill
  // (the node calls it as the list's view; from any thread).
  void BurnListChanged();

  // ---- ITransportConsoleDlg: only "show the playing title" ----
  void OnGotoPlayingSong(ITransportConsoleDlg* console) override;

  // ---- INavigatorTree ----
  void SelectionChanged(CNavigatorTree* tree, CNavigatorTreeNode* oldNode, CNavigatorTreeNode* newNode) override;

 private:
  friend class CNavigatorTreePortableTopLevelNode;
  // Runs `call` on the GUI thread (at once when on it), never after the
  // section has gone.
  void RunOnGuiThread(std::function<void()> call);
  void OnMediaChangedGui(int drive, bool arrived);
  void OnDevicesChangedGui();
  void DeleteNode(CNavigatorTreeNode* node);
  void DeleteChildrenOf(CNavigatorTreeNode* node);
  bool IsCurrentWithin(CNavigatorTreeNode* node);
  void CollectPlayerNodes(CNavigatorTreeNode* start, std::vector<CNavigatorTreePortableNode*>& out);
  // Shows the new-player tip at the row of "Portable Geräte"; false when
  // the row has no place in the view or the tip cannot be made.
  bool AnnounceNewPlayer();

  CNavigatorTreeDeviceNode* m_pCurrent = nullptr;
  int m_nextDriveOrder = 1;
  // The roots the drive manager reported at the last look ("D:\\").
  std::vector<std::wstring> m_reportedDrives;
  CNavigatorTreePortableTopLevelNode* m_pPortables = nullptr;
  IPortableDeviceManager* m_pPortableManager = nullptr;
  IDeviceDriveManager* m_pDriveManager = nullptr;
  CTransportConsoleState* m_pConsoleState = nullptr;
  bool m_noDevice = false;
  std::unique_ptr<mainwindow_detail::CDeviceTip> m_pTip;
  std::thread::id m_guiThread;
  // Cleared when the section goes; queued calls hold it and look first.
  const std::shared_ptr<std::atomic<bool>> m_alive;
};
