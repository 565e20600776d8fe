#include "navigation/navigator/NavigationPanes.h"

#include <atomic>
#include <memory>
#include <vector>

#include "adviser/LirumAdviserDlg.h"
#include "app/Raradado.h"
#include "appgui/JorvoDialog.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "images/CoverCache.h"
#include "images/CoverPreviewDlg.h"
#include "images/NaviViewCover.h"
#include "appgui/InformationDlg.h"
#include "maintenance/DatabaseHandler.h"
#include "mainwindow/BlobManager.h"
#include "media/FileInfo.h"
#include "mainwindow/GUIBaseTabView.h"
#include "mainwindow/MainWindowCommands.h"
#include "mainwindow/MainWindowPanes.h"
#include "navigation/console/MiniModeDlg.h"
#include "navigation/console/TransportConsoleDlg.h"
#include "navigation/console/TransportConsoleState.h"
#include "navigation/navigator/CoverCacheLinks.h"
#include "navigation/navigator/DeviceNodes.h"
#include "navigation/navigator/DriveNodes.h"
#include "navigation/navigator/DropStatisticsClasses.h"
#include "skin/treelist/TreeListView.h"
#include "navigation/navigator/ExplorerNodes.h"
#include "navigation/navigator/FolderNodes.h"
#include "navigation/navigator/NavigatorTree.h"
#include "navigation/navigator/NavigatorTreeContainer.h"
#include "navigation/navigator/NavigatorTreeDBNodes.h"
#include "navigation/navigator/NavigatorTreeNode.h"
#include "navigation/navigator/OnlineNodes.h"
#include "navigation/navigator/PlaylistFileNodes.h"
#include "navigation/navigator/PlaylistNodes.h"
#include "navigation/navigator/WebradioNodes.h"
#include "navigation/tabs/LirumPanoramaTouchDlg.h"
#include "navigation/tabs/TabContainer.h"
#include "navigation/tabs/TabContainerLirumCtrl.h"
#include "navigation/tabs/TabViewFV.h"
#include "navigation/tabs/TabViewBrimset.h"
#include "navigation/tabs/TabViewCD.h"
#include "navigation/tabs/TabViewKelmo.h"
#include "navigation/tabs/TabViewDB.h"
#include "navigation/tabs/TabViewDBRecorded.h"
#include "navigation/tabs/TabViewExplorer.h"
#include "navigation/tabs/TabViewIntermission.h"
#include "navigation/tabs/TabViewOnline.h"
#include "navigation/tabs/TabViewPlaylist.h"
#include "navigation/tabs/TabViewPlaylistDB.h"
#include "navigation/tabs/TabViewPortable.h"
#include "navigation/tabs/TabViewWebradioJobs.h"
#include "navigation/tabs/TabViewWebradioStations.h"
#include "playback/PlayEngine.h"
#include "webradio/StationManager.h"
#include "views/core/BFITabView.h"
#include "views/core/FTFVCoreBrowseInfo.h"
#include "views/core/FVCombinedCore.h"
#include "views/lists/FVFileItem.h"
#include "views/NavigationMenus.h"
#include "platform/crt/Strings.h"
#include "platform/win32/resources/StringTable.h"

namespace {

constexpr int kNavigatorTreeId = 6776;
constexpr int kSecondNavigatorTreeId = 6973;
// Tree 0 (library, explorer, web radio, online) and tree 1 (devices,
// playlists) keep their states apart. Before the navigator was split the
// one tree kept all six sections in the second name.
constexpr const wchar_t* kStateFileNames[2] = {L"NavigatorTree.xml", L"NavigatorTree2.xml"};
constexpr unsigned kTreeSections[2] = {
    CNavigatorTree::SectionBit(CNavigatorTree::eSectionDatabase) |
        CNavigatorTree::SectionBit(CNavigatorTree::eSectionExplorer) |
        CNavigatorTree::SectionBit(CNavigatorTree::eSectionWebradio) |
        CNavigatorTree::SectionBit(CNavigatorTree::eSectionOnline),
    CNavigatorTree::SectionBit(CNavigatorTree::eSectionDevices) |
        CNavigatorTree::SectionBit(CNavigatorTree::eSectionPlaylists)};
constexpr const wchar_t* kBrowserOptionsFileName = L"WebBrowserOptions.xml";
// The favourites' file of earlier versions, read once when the options file
// does not exist yet.
constexpr const wchar_t* kOldFavouritesFileName = L"WebFavourites.xml";
constexpr const wchar_t* kStationListFileName = L"WebradioStations.xml";

// The sections whose families are not in the program yet: plain headers
// with their names and state keys.
struct PlainSection {
  int slot;
  UINT textId;
  const wchar_t* text;
  const wchar_t* key;
};
const PlainSection kPlainSections[] = {
    {CNavigatorTree::eSectionExplorer, 64700, L"Mein Computer", L"ExplorerNodes"},
    {CNavigatorTree::eSectionWebradio, 64770, L"Webradio", L"WebradioNodes"},
    {CNavigatorTree::eSectionOnline, 64679, L"Musik online entdecken", L"Web"},
    {CNavigatorTree::eSectionDevices, 64684, L"Geräte", L"Devices"},
    {CNavigatorTree::eSectionPlaylists, 64694, L"Playlisten", L"Playlists"},
};

void RegisterSectionStrings() {
  static const sonvera::win32::StringResource strings[] = {
      {kPlainSections[0].textId, kPlainSections[0].text}, {kPlainSections[1].textId, kPlainSections[1].text},
      {kPlainSections[2].textId, kPlainSections[2].text}, {kPlainSections[3].textId, kPlainSections[3].text},
      {kPlainSections[4].textId, kPlainSections[4].text},
  };
  sonvera::win32::RegisterMissingStrings(nullptr, strings, std::size(strings));
}

std::wstring UserConfigFile(const wchar_t* name) {
  OvConfigurationManager* config = OvConfigurationManager::GetInstance();
  if (config == nullptr) return {};
  std::wstring path = static_cast<const wchar_t*>(config->GetUserConfigDir().ToString());
  if (path.empty()) return {};
  if (path.back() != L'\\' && path.back() != L'/') path += L'\\';
  return path + name;
}

std::wstring StateFilePath(int tree) { return UserConfigFile(kStateFileNames[tree]); }

bool FileExists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
// The online section's favourites, a link list read at start (a damaged
// one is logged and left out) and written when the navigator goes.
std::wstring BrowserOptionsFilePath() { return UserConfigFile(kBrowserOptionsFileName); }
// Favourites and history of the online section's browser status.
void LoadBrowserOptions() {
  const std::wstring options = BrowserOptionsFilePath();
  if (options.empty()) return;
  const bool existed = ::GetFileAttributesW(options.c_str()) != INVALID_FILE_ATTRIBUTES;
  CWebBrowserStatus* status = CWebBrowserStatus::GetInstance();
  status->Load(options.c_str());
  if (existed) return;
  // Added to what the load gave (the old settings' favourites), each address once.
  CWebBrowserLinkList earlier;
  if (const std::wstring old = UserConfigFile(kOldFavouritesFileName); !old.empty())
    if (::GetFileAttributesW(old.c_str()) != INVALID_FILE_ATTRIBUTES && weblink::LoadLinkListFile(old.c_str(), earlier))
      for (const CWebBrowserLink& link : earlier.Links()) status->AddFavorite(link);
}
// The station lists live in the user's configuration folder; the first
// page that shows them reads the file (when there is one).
void LoadStationListOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  const std::wstring path = UserConfigFile(kStationListFileName);
  if (path.empty()) return;
  CStationManager::GetInstance()->LoadAll(path);
}

void SetControlId(CWnd& window, UINT id) {
  if (window.GetSafeHwnd() != nullptr) ::SetWindowLongPtrW(window.GetSafeHwnd(), GWLP_ID, static_cast<LONG_PTR>(id));
}

// Each tab container follows one navigator tree of the same main window:
// the first tree 0, the concrete window's second tree 1. Tree and container
// meet here (the navigator's pane is made first, by the layout).
CNavigatorTree* g_navigator[2] = {nullptr, nullptr};
CTabContainer* g_tabContainer[2] = {nullptr, nullptr};

void ConnectTabContainer(int index) {
  if (g_navigator[index] == nullptr || g_tabContainer[index] == nullptr) return;
  g_navigator[index]->AddListener(g_tabContainer[index]);
  // The navigator chose its default node before the container listened.
  if (CNavigatorTreeNode* selected = g_navigator[index]->GetSelectedNode())
    g_tabContainer[index]->OnNodeSelected(g_navigator[index], selected);
}

void DisconnectTabContainer(int index) {
  if (g_navigator[index] != nullptr && g_tabContainer[index] != nullptr)
    g_navigator[index]->RemoveListener(g_tabContainer[index]);
}

std::atomic<PlaylistFileNodeSelector> g_playlistFileSelector{nullptr};
std::atomic<PlaylistFileChangeFollower> g_playlistFileFollower{nullptr};

// A pane's part in the guided tour: its window under one element name, at
// the place the tour file gives.
class CTourPart : public ITourRegistering {
 public:
  CTourPart(const wchar_t* name, CWnd& window) : m_name(name), m_window(window) {}
  ~CTourPart() { Leave(); }
  void Join() {
    if (m_joined) return;
    m_joined = true;
    CBlobManager* tour = CBlobManager::GetInstance();
    tour->AddListener(this);
    // A tour that is on already takes the new window in.
    if (tour->IsTourShown()) RegisterForTour();
  }
  void Leave() {
    if (!m_joined) return;
    m_joined = false;
    if (CBlobManager* tour = CBlobManager::PeekInstance()) tour->RemoveListener(this);
  }
  void RegisterForTour() override {
    if (m_window.GetSafeHwnd() != nullptr) CBlobManager::GetInstance()->RegisterWindow(&m_window, m_name);
  }

 private:
  const wchar_t* m_name;
  CWnd& m_window;
  bool m_joined = false;
};

// Tells the main window that a tree's selection moved (the window brings
// back the tab container that shows the tree's pages).
class CSelectionRelay : public INavigatorTree {
 public:
  CSelectionRelay(CGUIBase_TabView& owner, int tree) : m_owner(owner), m_tree(tree) {}
  void SelectionChanging(CNavigatorTree*, CNavigatorTreeNode*, CNavigatorTreeNode*, bool&) override {}
  void SelectionChanged(CNavigatorTree*, CNavigatorTreeNode*, CNavigatorTreeNode*) override {
    m_owner.OnNavigatorSelectionChanged(m_tree);
  }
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

 private:
  CGUIBase_TabView& m_owner;
  int m_tree;
};

// The navigator tree container with tree 0 above tree 1. Tree 0 is built,
// reads its state and takes its initial node as the layout makes the
// container; tree 1 is built then too, but reads its state and takes its
// initial node when the window asks (after its second tab container
// listens).
class NavigatorPane : public IMainWindowPane {
 public:
  explicit NavigatorPane(CGUIBase_TabView& owner) : m_container(nullptr), m_relay(owner, 1) {
    // New players are announced in the trees while the window shows them
    // (the latest window's answer counts).
    CNavigatorTreeDeviceToplevelNode::NavigatorShown() = [&owner] {
      return owner.GetSafeHwnd() != nullptr && owner.IsWindowVisible() && owner.GetMainSplitter().GetHiddenPane() == -1;
    };
    s_shownBy = this;
  }
  ~NavigatorPane() override {
    if (s_shownBy == this) {
      CNavigatorTreeDeviceToplevelNode::NavigatorShown() = nullptr;
      s_shownBy = nullptr;
    }
    m_tour.Leave();
    Leave();
    // The container's window takes the trees' windows with it; the trees'
    // nodes go while the tree objects are still whole.
    if (m_container.GetSafeHwnd() != nullptr) m_container.DestroyWindow();
  }
  bool SelectPlaylistFile(const wchar_t* path) override {
    PlaylistFileNodeSelector selector = g_playlistFileSelector.load();
    if (selector == nullptr) return false;
    CNavigatorTree* tree = PlaylistTree();
    return tree != nullptr && selector(*tree, path);
  }
  void OnFileChanged(const wchar_t* oldPath, const wchar_t* newPath, DWORD) override {
    PlaylistFileChangeFollower follower = g_playlistFileFollower.load();
    CNavigatorTree* tree = PlaylistTree();
    if (follower != nullptr && tree != nullptr) follower(*tree, oldPath, newPath);
  }
  bool MarkExplorerNode() override {
    CNavigatorTree& tree = m_trees[0];
    if (tree.GetSafeHwnd() == nullptr) return false;
    for (COV_OVTLCViewItem* c = tree.GetChildItem(nullptr); c != nullptr; c = tree.GetNextSiblingItem(c)) {
      auto* section = dynamic_cast<CNavigatorTreeExplorerToplevelNode*>(c);
      CNavigatorTreeNode* node = section != nullptr ? section->GetExplorerNode() : nullptr;
      if (node == nullptr) continue;
      if (!tree.IsNodeSelected(node)) {
        tree.MakeVisible(node);
        tree.SetItemSelected(node, true, false);
      }
      return true;
    }
    return false;
  }
  bool SelectLibraryNode() override {
    for (CNavigatorTree* tree : {&m_trees[0], &m_trees[1]})
      if (tree->GetSafeHwnd() != nullptr && tree->GetDatabaseSection() != nullptr) return tree->SelectAllTitles(false);
    return false;
  }
  // ---- the device section, for the window's drive and player events ----
  bool SelectDriveNode(const wchar_t* root) override {
    if (root == nullptr || DriveNumberOfPath(root) < 0) return false;
    for (CNavigatorTree* tree : DeviceTrees()) {
      auto* section = static_cast<CNavigatorTreeDeviceToplevelNode*>(tree->GetDeviceSection());
      auto* drive = dynamic_cast<CNavigatorTreeCDNode*>(section->FindDeviceNodeByPath(nullptr, root));
      if (drive == nullptr) continue;
      tree->MakeVisible(drive);
      return tree->SelectNode(drive);
    }
    return false;
  }
  bool RefreshDriveNode(const wchar_t* root) override {
    if (root == nullptr || *root == 0) return false;
    bool any = false;
    for (CNavigatorTree* tree : DeviceTrees()) {
      auto* section = static_cast<CNavigatorTreeDeviceToplevelNode*>(tree->GetDeviceSection());
      section->RefreshDrive(root, section->FindDeviceNodeByPath(nullptr, root));
      any = true;
    }
    return any;
  }
  bool GetDeviceSectionRect(RECT* screen, CWnd** owner) override {
    std::vector<CNavigatorTree*> trees = DeviceTrees();
    if (trees.empty() || screen == nullptr) return false;
    CNavigatorTree* tree = trees.front();
    COV_OVTLCView* treeView = tree->GetView();
    RECT row{};
    if (treeView == nullptr || !treeView->GetItemRect(tree->GetDeviceSection(), &row)) return false;
    if (!treeView->ClientToScreenRect(&row)) return false;
    *screen = row;
    if (owner != nullptr) *owner = tree;
    return true;
  }
  bool HasPlayerNodeOfDrive(int drive) override {
    if (drive != -1 && (drive < 0 || drive > 25)) return false;
    for (CNavigatorTree* tree : DeviceTrees())
      if (HasPlayerBelow(*tree, tree->GetDeviceSection(), drive)) return true;
    return false;
  }
  bool SetNoDeviceMark(bool set) override {
    std::vector<CNavigatorTree*> trees = DeviceTrees();
    if (trees.empty()) return false;
    static_cast<CNavigatorTreeDeviceToplevelNode*>(trees.front()->GetDeviceSection())->SetNoDeviceMark(set);
    return true;
  }
  void UpdateDeviceEntries() override {
    for (CNavigatorTree* tree : DeviceTrees())
      static_cast<CNavigatorTreeDeviceToplevelNode*>(tree->GetDeviceSection())->DevicesChanged();
  }
  int RefreshPortableDevices() override {
    IPortableDeviceManager* manager = GetPortableDeviceManager();
    if (manager == nullptr) return -1;
    const int count = manager->GetDeviceCount();
    manager->SearchForDevices();
    return count;
  }
  bool TakeHistoryItem(int tree, CBrowseFileInfo* entry) override {
    auto* item = dynamic_cast<CBFITabView*>(entry);
    if (item == nullptr || tree < 0 || tree > 1 || m_trees[tree].GetSafeHwnd() == nullptr) return false;
    // A library view's entry: its node, chosen quietly.
    if (auto* info = dynamic_cast<CFTFVCoreBrowseInfo*>(item))
      if (m_trees[tree].ShowBrowseInfo(info)) return true;
    // The sections without a node for the entry: the pages of the tab
    // container that follows this tree are the tree's.
    return g_tabContainer[tree] != nullptr && g_tabContainer[tree]->OwnsPage(item->GetOwner());
  }
  int GetTreeOfWindow(HWND window) override {
    if (window == nullptr) return -1;
    for (int i = 0; i < 2; ++i) {
      if (m_trees[i].GetSafeHwnd() == nullptr) continue;
      if (window == m_trees[i].GetSafeHwnd() || window == m_trees[i].GetViewHwnd()) return i;
    }
    return -1;
  }
  void LoadSecondTreeState() override {
    CNavigatorTree& tree = m_trees[1];
    if (tree.GetSafeHwnd() == nullptr || m_secondLoaded) return;
    m_secondLoaded = true;
    const std::wstring path = StateFilePath(1);
    if (!path.empty()) tree.LoadState(path.c_str());
  }
  bool SelectSecondTreeDefault() override { return m_trees[1].GetSafeHwnd() != nullptr && m_trees[1].SelectDefault(); }
  CWnd* GetWnd() override { return &m_container; }
  bool Make(CWnd* parent, UINT id, const RECT& rect) override {
    if (m_container.GetSafeHwnd() != nullptr) {
      m_container.MoveWindow(&rect, TRUE);
      return true;
    }
    if (!m_container.Create(CNavigatorTreeContainer::IDD, parent)) return false;
    SetControlId(m_container, id);
    m_container.MoveWindow(&rect, FALSE);
    // A list box and its view are two windows side by side: both are made
    // inside the container's splitter, whose panes the trees become (the
    // splitter only moves the list box's own window into itself).
    CWnd* host = m_container.GetSplitterWindow() != nullptr ? m_container.GetSplitterWindow() : &m_container;
    RECT client;
    host->GetClientRect(&client);
    const int ids[2] = {kNavigatorTreeId, kSecondNavigatorTreeId};
    bool made[2] = {false, false};
    // Both trees take their rows' look from the container's layout file.
    const std::wstring layoutPath = std::wstring(static_cast<const wchar_t*>(GetSkinSubPath(
                                        m_container.GetSkinSubFolder()))) + m_container.GetLayoutFileName();
    COVIniFile layout(layoutPath.c_str());
    COVIniFile* skin = layout.IsLoaded() ? &layout : nullptr;
    for (int i = 0; i < 2; ++i) {
      made[i] = m_trees[i].CreateFromLayout(host, ids[i], client, skin, skin != nullptr ? L"IDC_NAVIGATOR_TREE" : nullptr);
      if (made[i]) m_container.SetPane(i, &m_trees[i]);
    }
    if (made[0] || made[1])
      LoadBrowserOptions();
    for (int i = 0; i < 2; ++i) {
      if (!made[i]) continue;
      m_trees[i].BuildSections(kTreeSections[i]);
      m_trees[i].ExpandSections(true);
    }
    if (made[1]) m_trees[1].AddListener(&m_relay);
    if (made[0]) {
      LoadFirstTreeState();
      m_trees[0].SelectDefault();
    }
    for (int i = 0; i < 2; ++i) {
      if (!made[i]) continue;
      g_navigator[i] = &m_trees[i];
      ConnectTabContainer(i);
    }
    m_tour.Join();
    return true;
  }
  void OnOwnerDestroy() override {
    m_tour.Leave();
    Leave();
    if (m_saved) return;
    m_saved = true;
    for (int i = 0; i < 2; ++i) {
      if (m_trees[i].GetSafeHwnd() == nullptr) continue;
      const std::wstring path = StateFilePath(i);
      if (!path.empty()) m_trees[i].SaveState(path.c_str());
    }
    if (const std::wstring options = BrowserOptionsFilePath(); !options.empty())
      if (CWebBrowserStatus* status = CWebBrowserStatus::PeekInstance()) status->Save(options.c_str());
  }

 private:
  // Tree 0's own file; without one the file of the undivided navigator
  // (the second name, all six sections) still gives tree 0 its share once.
  // At close tree 0 writes its own file.
  void LoadFirstTreeState() {
    const std::wstring path = StateFilePath(0);
    if (path.empty()) return;
    if (FileExists(path)) {
      m_trees[0].LoadState(path.c_str());
      return;
    }
    const std::wstring older = StateFilePath(1);
    if (!older.empty() && FileExists(older)) m_trees[0].LoadState(older.c_str());
  }
  // The trees with a device section, tree 1 (the concrete window's) first.
  static inline const NavigatorPane* s_shownBy = nullptr;  // whose answer NavigatorShown gives
  std::vector<CNavigatorTree*> DeviceTrees() {
    std::vector<CNavigatorTree*> trees;
    for (CNavigatorTree* tree : {&m_trees[1], &m_trees[0]})
      if (tree->GetSafeHwnd() != nullptr &&
          dynamic_cast<CNavigatorTreeDeviceToplevelNode*>(tree->GetDeviceSection()) != nullptr)
        trees.push_back(tree);
    return trees;
  }
  // A player node below `start` on the drive (any player for -1).
  static bool HasPlayerBelow(CNavigatorTree& tree, COV_OVTLCViewItem* start, int drive) {
    for (COV_OVTLCViewItem* c = tree.GetChildItem(start); c != nullptr; c = tree.GetNextSiblingItem(c)) {
      if (auto* player = dynamic_cast<CNavigatorTreePortableNode*>(c)) {
        if (drive == -1) return true;
        CString root;
        const wchar_t own[4] = {static_cast<wchar_t>(L'A' + drive), L':', L'\\', 0};
        if (player->GetDriveRoot(root) && _wcsicmp(static_cast<const wchar_t*>(root), own) == 0) return true;
      }
      if (HasPlayerBelow(tree, c, drive)) return true;
    }
    return false;
  }
  // The tree with the "Playlisten" section (tree 1 in the concrete window).
  CNavigatorTree* PlaylistTree() {
    for (CNavigatorTree* tree : {&m_trees[1], &m_trees[0]})
      if (tree->GetSafeHwnd() != nullptr && tree->GetPlaylistSection() != nullptr) return tree;
    return nullptr;
  }
  void Leave() {
    m_trees[1].RemoveListener(&m_relay);
    for (int i = 0; i < 2; ++i) {
      if (g_navigator[i] != &m_trees[i]) continue;
      DisconnectTabContainer(i);
      g_navigator[i] = nullptr;
    }
  }

  CNavigatorTreeContainer m_container;
  CNavigatorTree m_trees[2];
  CSelectionRelay m_relay;
  bool m_saved = false;
  bool m_secondLoaded = false;
  CTourPart m_tour{L"OpenTree", m_container};
};

// The library is open once the application's "VerifyInitDB" has logged in
// (it starts the private server) and its thread has ended: its result is
// set before the thread logs out again, and a login of another thread in
// between races that logout.
bool ApplicationLibraryIsOpen() {
  auto* app = dynamic_cast<CRaradaDoApp*>(AfxGetApp());
  return app != nullptr && app->GetDatabaseResult() == S_OK && app->WaitForDatabase(0);
}
LibraryOpenTest g_libraryOpen = &ApplicationLibraryIsOpen;

// The online page made active with the address.
void OpenOnlineUrl(const wchar_t* url) {
  CTabContainer* container = g_tabContainer[0];
  if (container == nullptr) return;
  auto* page = dynamic_cast<CTabViewOnline*>(container->GetOnlinePage());
  if (page == nullptr) return;
  container->SetActiveView(page);
  page->Navigate(url);
}

// The tab container pane: the pages of the navigator's nodes. The library
// page is made at once and takes the main window's combined core once the
// library is open; pages whose kind is not built show that the view is not
// available yet. The first pane (index 0) follows tree 0; the second (index
// 1, the concrete window's second tab container) follows tree 1 and makes
// the pages of its nodes: playlists, the burn list, drives and players.
class TabContainerPane : public IMainWindowPane {
 public:
  TabContainerPane(int index, IBrowseHistoryListener* history) : m_index(index), m_history(history) {}
  ~TabContainerPane() override {
    if (m_tour) m_tour->Leave();
    Leave();
    if (m_container && m_container->GetSafeHwnd() != nullptr) m_container->DestroyWindow();
    // The pages go before the core they show.
    m_container.reset();
    m_core.reset();
  }
  CWnd* GetWnd() override { return m_container ? static_cast<CWnd*>(m_container.get()) : &m_empty; }
  bool HandleRecord() override { return m_container && m_container->HandleRecord(); }
  CContentView* GetCurrentContentView() override {
    CTabView* page = m_container ? m_container->GetActiveView() : nullptr;
    return page != nullptr ? page->GetContentView() : nullptr;
  }
  CWnd* GetListView(int listId) override { return m_container ? m_container->GetListbox(listId) : nullptr; }
  CWnd* OpenListView(int listId) override {
    if (!m_container || m_container->GetSafeHwnd() == nullptr) return nullptr;
    if (CWnd* shown = m_container->GetListbox(listId)) return shown;
    // The explorer's list is the only one a page of its own opens for.
    if (listId != CTabViewExplorer::kListId) return nullptr;
    CTabView* page = m_container->GetExplorerPage();
    if (page == nullptr) return nullptr;
    m_container->SetActiveView(page);
    return m_container->GetListbox(listId);
  }
  IPlaylist* GetListPlaylist(int listId) override { return m_container ? m_container->GetPlaylist(listId) : nullptr; }
  void OnFileChanged(const wchar_t* oldPath, const wchar_t* newPath, DWORD) override {
    // A file changed in place: the adviser checks it again when it is its song.
    auto* lirum = dynamic_cast<CTabContainerLirumCtrl*>(m_container.get());
    if (lirum == nullptr || oldPath == nullptr || newPath == nullptr || *oldPath == 0) return;
    if (OvOSAL::OvString(oldPath).CompareNoCase(newPath) != 0) return;
    if (CLirumAdviserDlg* adviser = lirum->GetAdviser()) adviser->RefreshIfCurrent(newPath);
  }
  bool BrowseTo(CBrowseFileInfo* entry) override {
    auto* item = dynamic_cast<CBFITabView*>(entry);
    if (!m_container || item == nullptr || !m_container->OwnsPage(item->GetOwner())) return false;
    m_container->BrowseTo(entry);
    return m_container->GetActiveView() == item->GetOwner();
  }
  bool Make(CWnd* parent, UINT id, const RECT& rect) override {
    if (m_container && m_container->GetSafeHwnd() != nullptr) {
      m_container->MoveWindow(&rect, TRUE);
      return true;
    }
    // The first container has the adviser pane below its pages.
    m_container = m_index == 0 ? CreateTabContainerLirumCtrl(parent, id, rect, m_history, nullptr)
                               : CreateTabContainer(parent, id, rect, m_history, nullptr);
    if (!m_container) return false;
    if (m_index == 1) {
      InstallSecondTreePages();
      g_tabContainer[1] = m_container.get();
      ConnectTabContainer(1);
      return true;
    }
    // The main window has no start-up display to wait for: the 3D modes of
    // the library pages may be asked for at once.
    m_container->AllowPanorama();
    // A library page switched to "Touch" gets the touch form in the main
    // window's place.
    m_touch = std::make_unique<CLirumPanoramaTouchFormOpener>(m_container.get());
    m_container->AddListener(m_touch.get());
    m_container->SetPageFactory(ETabPage::eLibrary, [this](IBrowseHistoryListener* owner, CTabContainer* container) {
      return std::unique_ptr<CTabView>(new CTabViewDB([this] { return CombinedCore(); }, owner, container, nullptr,
                                                      container->IsPanoramaAllowed()));
    });
    m_container->SetPageFactory(ETabPage::eRecordings, [](IBrowseHistoryListener* owner, CTabContainer* container) {
      return std::unique_ptr<CTabView>(new CTabViewDBRecorded(
          [] { return LibraryIsOpen(); }, owner, container, nullptr,
          container->IsPanoramaAllowed()));
    });
    m_container->SetPageFactory(ETabPage::eExplorer, [](IBrowseHistoryListener* owner, CTabContainer* container) {
      return std::unique_ptr<CTabView>(new CTabViewExplorer(owner, container));
    });
    m_container->SetPageFactory(ETabPage::eWebradioJobs, [](IBrowseHistoryListener* owner, CTabContainer* container) {
      return std::unique_ptr<CTabView>(new CTabViewWebradioJobs(owner, container));
    });
    m_container->SetPageFactory(ETabPage::eOnline, [](IBrowseHistoryListener* owner, CTabContainer* container) {
      return std::unique_ptr<CTabView>(new CTabViewOnline(owner, container));
    });
    // An address the online section has no node for opens on the online page.
    CNavigatorTreeOnlineToplevelNode::OpenUrlHandler() = &OpenOnlineUrl;
    // The song scan.
    m_container->SetPageFactory(ETabPage::eBrimset, [](IBrowseHistoryListener* owner, CTabContainer* container) {
      // The genres are folders of the station lists.
      LoadStationListOnce();
      return std::unique_ptr<CTabView>(new CTabViewBrimset(owner, container));
    });
    m_container->SetPageFactory(ETabPage::eWebradioStations,
                                [](IBrowseHistoryListener* owner, CTabContainer* container) {
                                  LoadStationListOnce();
                                  auto page = std::make_unique<CTabViewWebradioStations>(owner, container);
                                  page->RegisterWithStationManager();
                                  return std::unique_ptr<CTabView>(page.release());
                                });
    InstallSecondTreePages();
    g_tabContainer[0] = m_container.get();
    ConnectTabContainer(0);
    m_tour = std::make_unique<CTourPart>(L"MainView", *m_container);
    m_tour->Join();
    return true;
  }
  void OnOwnerDestroy() override {
    if (m_tour) m_tour->Leave();
    Leave();
  }

 private:
  // The pages of tree 1's nodes. The first container can make them too:
  // a page asked for by its kind (a history entry) opens where it is asked.
  void InstallSecondTreePages() {
    m_container->SetPageFactory(ETabPage::ePlaylist, [](IBrowseHistoryListener* owner, CTabContainer* container) {
      return std::unique_ptr<CTabView>(new CTabViewPlaylistDB(owner, container));
    });
    // A player's files; without a portable-device manager no player node
    // is there to open it.
    m_container->SetPageFactory(ETabPage::ePortable, [](IBrowseHistoryListener* owner, CTabContainer* container) {
      return std::unique_ptr<CTabView>(new CTabViewPortable(owner, container));
    });
    // The burn list ("Brenner") and the optical drives.
    m_container->SetPageFactory(ETabPage::eBurn, [](IBrowseHistoryListener* owner, CTabContainer* container) {
      return std::unique_ptr<CTabView>(new CTabViewKelmo(owner, container));
    });
    m_container->SetPageFactory(ETabPage::eCD, [](IBrowseHistoryListener* owner, CTabContainer* container) {
      return std::unique_ptr<CTabView>(new CTabViewCD(owner, container, container));
    });
  }
  void Leave() {
    if (!m_container || g_tabContainer[m_index] != m_container.get()) return;
    DisconnectTabContainer(m_index);
    if (m_index == 0 && CNavigatorTreeOnlineToplevelNode::OpenUrlHandler() == &OpenOnlineUrl)
      CNavigatorTreeOnlineToplevelNode::OpenUrlHandler() = nullptr;
    g_tabContainer[m_index] = nullptr;
  }
  // Made on the first question after the library opened: its library core
  // reads the library on "DBVCoreThread", never here.
  CFVCombinedCore* CombinedCore() {
    if (!m_core && LibraryIsOpen()) m_core = std::make_unique<CFVCombinedCore>();
    return m_core.get();
  }

  int m_index;
  // The window's browse history, which the pages add to and step through.
  IBrowseHistoryListener* m_history;
  std::unique_ptr<CFVCombinedCore> m_core;
  // Outlives the container it listens to.
  std::unique_ptr<CLirumPanoramaTouchFormOpener> m_touch;
  std::unique_ptr<CTabContainer> m_container;
  CWnd m_empty;
  std::unique_ptr<CTourPart> m_tour;
};

// "Fav": the console song's favourite mark flipped in the library (the
// views hear of it from the library). A title the library does not hold
// cannot be a favourite, and the user is told so.
void ToggleConsoleFavourite() {
  // The console song: while nothing plays the title the console state
  // remembers, otherwise the file of the active deck.
  CTransportConsoleState* state = CTransportConsoleState::PeekInstance();
  CFileInfo song;
  if (state == nullptr || !state->GetCurrentFileInfo(song) || song.GetPath().ToString().GetLength() == 0) return;
  CDatabaseHandler& library = CDatabaseHandler::GetInstance();
  CFileInfo record;
  const bool loaded = song.HasFileID() ? library.LoadFileInfoById(song.GetFileID(), record)
                                       : library.LoadFileInfoByPath(song.GetPath().ToString(), record);
  if (loaded && record.HasFileID() && (record.GetLibraryFlags() & CFileInfo::eLibFavouriteValid) != 0) {
    library.ToggleFavourite(record);
    return;
  }
  CBaseInformationDlg<>::ShowFromAnyThread(
      L"Sie k\u00f6nnen nur Titel als Lieblingstitel markieren, die sich in Ihrer Musiksammlung befinden.", 0,
      MB_OK | MB_ICONINFORMATION, -1, nullptr, nullptr);
}

// The console pane: the console dialog, and the main window's listener of
// the console state, which hands each command to the window as its
// transport command (the console's control id with notification 0x1800).
class ConsolePane : public IMainWindowPane, public ITransportConsoleDlg {
 public:
  explicit ConsolePane(CGUIBase_TabView& owner) : m_owner(owner), m_console(nullptr) {}
  ~ConsolePane() override {
    m_tour.Leave();
    Leave();
    if (m_console.GetSafeHwnd() != nullptr) m_console.DestroyWindow();
  }
  CWnd* GetWnd() override { return &m_console; }
  // A file changed in place: the consoles show its title anew.
  void OnFileChanged(const wchar_t* oldPath, const wchar_t* newPath, DWORD) override {
    if (oldPath == nullptr || newPath == nullptr || *oldPath == 0 || _wcsicmp(oldPath, newPath) != 0) return;
    if (CTransportConsoleState* state = CTransportConsoleState::GetInstance()) state->FileChanged(newPath);
  }
  bool Make(CWnd* parent, UINT id, const RECT& rect) override {
    if (m_console.GetSafeHwnd() == nullptr) {
      if (!m_console.Create(CTransportConsoleDlg::IDD, parent)) return false;
      SetControlId(m_console, id);
    }
    m_console.MoveWindow(&rect, TRUE);
    m_console.ShowWindow(SW_SHOW);
    if (!m_listening)
      if (CTransportConsoleState* state = CTransportConsoleState::GetInstance()) {
        state->AddListener(this);
        m_listening = true;
      }
    m_tour.Join();
    return true;
  }
  void OnOwnerDestroy() override {
    m_tour.Leave();
    Leave();
  }

  // ---- the commands ----
  void OnPlay(ITransportConsoleDlg*) override { Post(6186); }
  void OnStop(ITransportConsoleDlg*) override { Post(6185); }
  void OnForward(ITransportConsoleDlg*) override { Post(6560); }
  void OnRewind(ITransportConsoleDlg*) override { Post(6559); }
  void OnLoop(ITransportConsoleDlg*) override { Post(2303); }
  void OnShuffle(ITransportConsoleDlg*) override { Post(2304); }
  void OnGotoPlayingSong(ITransportConsoleDlg*) override { Post(6832); }
  void OnRecord(ITransportConsoleDlg*) override { Post(6844); }
  void OnRecordOptions(ITransportConsoleDlg*) override { Post(6852); }
  void OnRecommendations(ITransportConsoleDlg*, bool) override { Post(6654); }
  void OnAutoLoudness(ITransportConsoleDlg*) override { Post(2315); }
  void OnMasterEQ(ITransportConsoleDlg*) override { Post(34222); }
  void OnDiscoverSong(ITransportConsoleDlg*) override { Post(6921); }
  void OnFavouriteSong(ITransportConsoleDlg*) override { ToggleConsoleFavourite(); }
  void OnSplitter(int) override { Post(6974); }
  void OnSleepTimer(ITransportConsoleDlg*) override { Post(2317); }
  // The volume knob: every output unit of the play engine plays at the level.
  void OnVolume(ITransportConsoleDlg*, float level) override {
    if (CPlayEngine* engine = GetPlayEngine())
      for (int unit = 0; unit < engine->GetPlayUnitCount(); ++unit) engine->SetUnitVolume(unit, level);
  }

 private:
  void Post(UINT command) {
    if (m_owner.GetSafeHwnd() != nullptr) m_owner.PostMessage(WM_COMMAND, MAKEWPARAM(command, 0x1800), 0);
  }
  void Leave() {
    if (!m_listening) return;
    m_listening = false;
    // The state may be gone already when the application closed first.
    if (CTransportConsoleState* state = CTransportConsoleState::PeekInstance()) state->RemoveListener(this);
  }

  CGUIBase_TabView& m_owner;
  CTransportConsoleDlg m_console;
  bool m_listening = false;
  CTourPart m_tour{L"TraCo_General", m_console};
};

// The cover preview below the navigator: the cover panel, which shows the
// cover of the title the consoles show (the playing title of a main deck).
class CoverPreviewPane;
std::atomic<CoverPreviewPane*> g_coverPreview{nullptr};
void FollowSelectedTitle(const CFileInfo& record);

class CoverPreviewPane : public IMainWindowPane, public ITransportConsoleDlg {
 public:
  CoverPreviewPane() {
    // The title chosen in a library list and the title that plays; the
    // window's radio buttons choose which of them shows.
    g_coverPreview = this;
    SetSelectedTitleFollower(&FollowSelectedTitle);
  }
  ~CoverPreviewPane() override {
    CoverPreviewPane* self = this;
    if (g_coverPreview.compare_exchange_strong(self, nullptr)) SetSelectedTitleFollower(nullptr);
    Leave();
  }
  void ShowTitle(const CFileInfo& record) { m_preview.SetSelectedFromAnyThread(record); }
  CWnd* GetWnd() override { return &m_preview; }
  bool Make(CWnd* parent, UINT id, const RECT& rect) override {
    if (!m_preview.Make(parent, id, rect)) return false;
    if (!m_listening)
      if (CTransportConsoleState* state = CTransportConsoleState::GetInstance()) {
        state->AddListener(this);
        m_listening = true;
        // A title that already plays is shown at once.
        const CFileInfo record = state->GetRecord();
        if (!record.GetPath().IsEmpty()) m_preview.SetPlayingFromAnyThread(record);
      }
    return true;
  }
  void OnOwnerDestroy() override { Leave(); }
  // A file changed in place is looked at again; the shown file deleted
  // clears the panel.
  void OnFileChanged(const wchar_t* oldPath, const wchar_t* newPath, DWORD) override {
    if (oldPath == nullptr || *oldPath == 0) return;
    CCoverCache::GetInstance()->ForgetSourcePath(oldPath);
    CNaviViewCover::UpdateCoverPanelsForPath(oldPath, newPath);
  }

  // ---- ITransportConsoleDlg: the consoles' title ----
  void TrackChanged(const CFileInfo& record, int deck) override {
    if (deck == CTransportConsoleState::ePreListenDeck) return;
    m_preview.SetPlayingFromAnyThread(record);
  }

 private:
  void Leave() {
    if (!m_listening) return;
    m_listening = false;
    if (CTransportConsoleState* state = CTransportConsoleState::PeekInstance()) state->RemoveListener(this);
  }

  CCoverPreviewDlg m_preview;
  bool m_listening = false;
};

void FollowSelectedTitle(const CFileInfo& record) {
  if (CoverPreviewPane* pane = g_coverPreview.load()) pane->ShowTitle(record);
}

std::unique_ptr<IMainWindowPane> MakeCoverPreviewPane(CGUIBase_TabView&) {
  return std::make_unique<CoverPreviewPane>();
}

std::unique_ptr<IMainWindowPane> MakeNavigatorPane(CGUIBase_TabView& owner) {
  return std::make_unique<NavigatorPane>(owner);
}
std::unique_ptr<IMainWindowPane> MakeTabContainerPane(CGUIBase_TabView& owner) {
  return std::make_unique<TabContainerPane>(0, &owner);
}
std::unique_ptr<IMainWindowPane> MakeSecondTabContainerPane(CGUIBase_TabView& owner) {
  return std::make_unique<TabContainerPane>(1, &owner);
}
std::unique_ptr<IMainWindowPane> MakeConsolePane(CGUIBase_TabView& owner) {
  return std::make_unique<ConsolePane>(owner);
}

// The rows of a library view name their folder below their volume's root.
// No drive manager tells where a volume is now: the root the library
// stored with the volume (the drive of the scan) is taken while it is a
// folder here, so that the titles' files can be played.
bool StoredRootWhileThere(const CFVolumeInfo& volume, OvOSAL::OvString& root) {
  const OvOSAL::OvString& stored = volume.GetRootText();
  if (stored.IsEmpty()) return false;
  OvOSAL::OvString probe = stored;
  if (probe[probe.GetLength() - 1] != L'\\') probe += L'\\';
  const DWORD attributes = ::GetFileAttributesW(probe);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
  root = stored;
  return true;
}

// The files context menu's "Titel auf Playliste setzen" offers the
// playlists "Meine Playlisten" lists; libraries and devices as the menus'
// own sources give them.
class CMyPlaylistsMenuSources final : public INavigationMenuSources {
 public:
  std::vector<OvOSAL::OvString> QueryPlaylists(int limit) override {
    std::vector<OvOSAL::OvString> paths;
    for (const std::wstring& path : ListMyPlaylistFiles(limit > 0 ? static_cast<size_t>(limit) : 0))
      paths.emplace_back(path.c_str());
    return paths;
  }
};
CMyPlaylistsMenuSources g_menuSources;

}  // namespace

bool LibraryIsOpen() { return g_libraryOpen != nullptr && g_libraryOpen(); }

LibraryOpenTest SetLibraryOpenTest(LibraryOpenTest test) {
  const LibraryOpenTest previous = g_libraryOpen;
  g_libraryOpen = test != nullptr ? test : &ApplicationLibraryIsOpen;
  return previous;
}

void InstallNavigationPanes() {
  RegisterSectionStrings();
  InstallDatabaseNodes();
  for (const PlainSection& section : kPlainSections) {
    const PlainSection* s = &section;
    CNavigatorTree::SetSectionFactory(s->slot, [s](CNavigatorTree* tree) {
      CString text;
      if (!text.LoadString(s->textId)) text = s->text;
      return static_cast<CNavigatorTreeTopLevelNode*>(new CNavigatorTreeSectionNode(tree, text, s->key));
    });
  }
  // "Mein Computer" with "Meine Laufwerke", which opens the explorer page.
  RegisterExplorerSection();
  // "Playlisten" with "Playliste", which opens the main playlist's page.
  RegisterPlaylistSection();
  // A playlist the main window saved (a generated one) is chosen under
  // "Meine Playlisten".
  SetPlaylistFileNodeSelector(&SelectPlaylistFileNode);
  SetPlaylistFileChangeFollower(&FollowPlaylistFileChange);
  SetNavigationMenuSources(&g_menuSources);
  // The explorer list is the file-list dialog's list and names the copy-to
  // dialog's start folder.
  CExplorerListBox::Connect();
  // "Webradio" with "Geplante Timer-Aufnahmen", which opens the job list's
  // page; it takes the plain header's slot.
  RegisterWebradioSection();
  // The online section has its nodes (start page, current page, history,
  // favourites); it takes the plain header's slot.
  RegisterOnlineSection();
  // The main window's "Mini-Modus" runs the mini player.
  SetMiniModeRunner(&RunMiniMode);
  // The device section: the burn list, drives and portable players.
  CNavigatorTreeDeviceToplevelNode::Register();
  // The folders of a drive's disc and of a player as nodes below them.
  RegisterFolderNodes();
  CFVolumeInfo::SetRootResolver(&StoredRootWhileThere);
  SetMainWindowPaneFactory(EMainWindowPane::NavigatorTreeContainer, &MakeNavigatorPane);
  SetMainWindowPaneFactory(EMainWindowPane::TransportConsole, &MakeConsolePane);
  SetMainWindowPaneFactory(EMainWindowPane::TabContainer, &MakeTabContainerPane);
  SetMainWindowPaneFactory(EMainWindowPane::SecondTabContainer, &MakeSecondTabContainerPane);
  SetMainWindowPaneFactory(EMainWindowPane::CoverPreview, &MakeCoverPreviewPane);
  // Lists, panels and the tag writer ask the one cover cache.
  InstallCoverCacheLinks();
  // The lists, views and the tree that drags come from and drops land on,
  // for the player's drag data and drop statistics.
  InstallDropStatisticsClasses();
}

PlaylistFileNodeSelector SetPlaylistFileNodeSelector(PlaylistFileNodeSelector selector) {
  return g_playlistFileSelector.exchange(selector);
}

PlaylistFileChangeFollower SetPlaylistFileChangeFollower(PlaylistFileChangeFollower follower) {
  return g_playlistFileFollower.exchange(follower);
}
