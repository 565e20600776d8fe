#include "navigation/navigator/NavigationPanes.h"

#include <atomic>
#include <memory>

#include "app/Raradado.h"
#include "config/ConfigurationManager.h"
#include "mainwindow/BlobManager.h"
#include "mainwindow/GUIBaseTabView.h"
#include "mainwindow/MainWindowCommands.h"
#include "mainwindow/MainWindowPanes.h"
#include "navigation/console/MiniModeDlg.h"
#include "navigation/console/TransportConsoleDlg.h"
#include "navigation/console/TransportConsoleState.h"
#include "navigation/navigator/DeviceNodes.h"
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
#include "navigation/tabs/TabContainer.h"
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
#include "webradio/StationManager.h"
#include "views/core/FVCombinedCore.h"
#include "views/lists/FVFileItem.h"
#include "platform/crt/Strings.h"
#include "platform/win32/resources/StringTable.h"

namespace {

constexpr int kNavigatorTreeId = 6776;
constexpr const wchar_t* kStateFileName = L"NavigatorTree2.xml";
constexpr const wchar_t* kFavouritesFileName = L"WebFavourites.xml";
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

std::wstring StateFilePath() { return UserConfigFile(kStateFileName); }
// The online section's favourites, a link list read at start (a damaged
// one is logged and left out) and written when the navigator goes.
std::wstring FavouritesFilePath() { return UserConfigFile(kFavouritesFileName); }
// The station lists live in the user's configuration folder; the first
// page that shows them reads the file (when there is one).
void LoadStationListOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  const std::wstring path = UserConfigFile(kStationListFileName);
  if (path.empty()) return;
  CStationManager* manager = CStationManager::GetInstance();
  manager->SetListFilePath(path);
  manager->LoadStationList(path, true);
}

void SetControlId(CWnd& window, UINT id) {
  if (window.GetSafeHwnd() != nullptr) ::SetWindowLongPtrW(window.GetSafeHwnd(), GWLP_ID, static_cast<LONG_PTR>(id));
}

// The tab container follows the navigator of the same main window: both
// panes meet here (the navigator's pane is made first, by the layout).
CNavigatorTree* g_navigator = nullptr;
CTabContainer* g_tabContainer = nullptr;

void ConnectTabContainer() {
  if (g_navigator == nullptr || g_tabContainer == nullptr) return;
  g_navigator->AddListener(g_tabContainer);
  // The navigator chose its default node before the container listened.
  if (CNavigatorTreeNode* selected = g_navigator->GetSelectedNode())
    g_tabContainer->OnNodeSelected(g_navigator, selected);
}

void DisconnectTabContainer() {
  if (g_navigator != nullptr && g_tabContainer != nullptr) g_navigator->RemoveListener(g_tabContainer);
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

class NavigatorPane : public IMainWindowPane {
 public:
  bool SelectPlaylistFile(const wchar_t* path) override {
    PlaylistFileNodeSelector selector = g_playlistFileSelector.load();
    return selector != nullptr && m_tree.GetSafeHwnd() != nullptr && selector(m_tree, path);
  }
  void OnFileChanged(const wchar_t* oldPath, const wchar_t* newPath, DWORD) override {
    PlaylistFileChangeFollower follower = g_playlistFileFollower.load();
    if (follower != nullptr && m_tree.GetSafeHwnd() != nullptr) follower(m_tree, oldPath, newPath);
  }
  NavigatorPane() : m_container(nullptr) {}
  ~NavigatorPane() override {
    m_tour.Leave();
    Leave();
    // The container's window takes the tree's window with it; the tree's
    // nodes go while the tree object is still whole.
    if (m_container.GetSafeHwnd() != nullptr) m_container.DestroyWindow();
  }
  CWnd* GetWnd() override { return &m_container; }
  bool Make(CWnd* parent, UINT id, const RECT& rect) override {
    if (m_container.GetSafeHwnd() != nullptr) {
      m_container.MoveWindow(&rect, TRUE);
      return true;
    }
    if (!m_container.Create(CNavigatorTreeContainer::IDD, parent)) return false;
    SetControlId(m_container, id);
    m_container.MoveWindow(&rect, FALSE);
    // The list box and its view are two windows side by side: both are
    // made inside the container's splitter, whose pane the tree becomes
    // (the splitter only moves the list box's own window into itself).
    CWnd* host = m_container.GetSplitterWindow() != nullptr ? m_container.GetSplitterWindow() : &m_container;
    RECT client;
    host->GetClientRect(&client);
    if (m_tree.CreateFromLayout(host, kNavigatorTreeId, client, nullptr, nullptr)) {
      m_container.SetPane(0, &m_tree);
      if (const std::wstring favourites = FavouritesFilePath(); !favourites.empty())
        CWebBrowserStatus::GetInstance()->LoadFavourites(favourites.c_str());
      m_tree.BuildSections();
      m_tree.ExpandSections(true);
      const std::wstring path = StateFilePath();
      if (!path.empty()) m_tree.LoadState(path.c_str());
      m_tree.SelectDefault();
      g_navigator = &m_tree;
      ConnectTabContainer();
    }
    m_tour.Join();
    return true;
  }
  void OnOwnerDestroy() override {
    m_tour.Leave();
    Leave();
    if (m_saved || m_tree.GetSafeHwnd() == nullptr) return;
    m_saved = true;
    const std::wstring path = StateFilePath();
    if (!path.empty()) m_tree.SaveState(path.c_str());
    if (const std::wstring favourites = FavouritesFilePath(); !favourites.empty())
      if (CWebBrowserStatus* status = CWebBrowserStatus::PeekInstance()) status->SaveFavourites(favourites.c_str());
  }

 private:
  void Leave() {
    if (g_navigator != &m_tree) return;
    DisconnectTabContainer();
    g_navigator = nullptr;
  }

  CNavigatorTreeContainer m_container;
  CNavigatorTree m_tree;
  bool m_saved = false;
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
  if (g_tabContainer == nullptr) return;
  auto* page = dynamic_cast<CTabViewOnline*>(g_tabContainer->GetOnlinePage());
  if (page == nullptr) return;
  g_tabContainer->SetActiveView(page);
  page->Navigate(url);
}

// The tab container pane: the pages of the navigator's nodes. The library
// page is made at once and takes the main window's combined core once the
// library is open; pages whose kind is not built show that the view is not
// available yet.
class TabContainerPane : public IMainWindowPane {
 public:
  ~TabContainerPane() override {
    if (m_tour) m_tour->Leave();
    Leave();
    if (m_container && m_container->GetSafeHwnd() != nullptr) m_container->DestroyWindow();
    // The pages go before the core they show.
    m_container.reset();
    m_core.reset();
  }
  CWnd* GetWnd() override { return m_container ? static_cast<CWnd*>(m_container.get()) : &m_empty; }
  CContentView* GetCurrentContentView() override {
    CTabView* page = m_container ? m_container->GetActiveView() : nullptr;
    return page != nullptr ? page->GetContentView() : nullptr;
  }
  CWnd* GetListView(int listId) override { return m_container ? m_container->GetListbox(listId) : nullptr; }
  bool Make(CWnd* parent, UINT id, const RECT& rect) override {
    if (m_container && m_container->GetSafeHwnd() != nullptr) {
      m_container->MoveWindow(&rect, TRUE);
      return true;
    }
    m_container = CreateTabContainer(parent, id, rect, nullptr, nullptr);
    if (!m_container) return false;
    // The main window has no start-up display to wait for: the 3D modes of
    // the library pages may be asked for at once.
    m_container->AllowPanorama();
    m_container->SetPageFactory(ETabPage::eLibrary, [this](IBrowseHistoryListener* owner, CTabContainer* container) {
      return std::unique_ptr<CTabView>(new CTabViewDB([this] { return CombinedCore(); }, owner, container, nullptr,
                                                      container->IsPanoramaAllowed()));
    });
    m_container->SetPageFactory(ETabPage::eRecordings, [](IBrowseHistoryListener* owner, CTabContainer* container) {
      return std::unique_ptr<CTabView>(new CTabViewDBRecorded(
          [] { return g_libraryOpen != nullptr && g_libraryOpen(); }, owner, container, nullptr,
          container->IsPanoramaAllowed()));
    });
    m_container->SetPageFactory(ETabPage::eExplorer, [](IBrowseHistoryListener* owner, CTabContainer* container) {
      return std::unique_ptr<CTabView>(new CTabViewExplorer(owner, container));
    });
    m_container->SetPageFactory(ETabPage::ePlaylist, [](IBrowseHistoryListener* owner, CTabContainer* container) {
      return std::unique_ptr<CTabView>(new CTabViewPlaylistDB(owner, container));
    });
    // A player's files; without a portable-device manager no player node
    // is there to open it.
    m_container->SetPageFactory(ETabPage::ePortable, [](IBrowseHistoryListener* owner, CTabContainer* container) {
      return std::unique_ptr<CTabView>(new CTabViewPortable(owner, container));
    });
    m_container->SetPageFactory(ETabPage::eWebradioJobs, [](IBrowseHistoryListener* owner, CTabContainer* container) {
      return std::unique_ptr<CTabView>(new CTabViewWebradioJobs(owner, container));
    });
    m_container->SetPageFactory(ETabPage::eOnline, [](IBrowseHistoryListener* owner, CTabContainer* container) {
      return std::unique_ptr<CTabView>(new CTabViewOnline(owner, container));
    });
    // An address the online section has no node for opens on the online page.
    CNavigatorTreeOnlineToplevelNode::OpenUrlHandler() = &OpenOnlineUrl;
    // The burn list ("Brenner"), the optical drives and the song scan.
    m_container->SetPageFactory(ETabPage::eBurn, [](IBrowseHistoryListener* owner, CTabContainer* container) {
      return std::unique_ptr<CTabView>(new CTabViewKelmo(owner, container));
    });
    m_container->SetPageFactory(ETabPage::eCD, [](IBrowseHistoryListener* owner, CTabContainer* container) {
      return std::unique_ptr<CTabView>(new CTabViewCD(owner, container, container));
    });
    m_container->SetPageFactory(ETabPage::eBrimset, [](IBrowseHistoryListener* owner, CTabContainer* container) {
      return std::unique_ptr<CTabView>(new CTabViewBrimset(owner, container));
    });
    m_container->SetPageFactory(ETabPage::eWebradioStations,
                                [](IBrowseHistoryListener* owner, CTabContainer* container) {
                                  LoadStationListOnce();
                                  auto page = std::make_unique<CTabViewWebradioStations>(owner, container);
                                  page->RegisterWithStationManager();
                                  return std::unique_ptr<CTabView>(page.release());
                                });
    g_tabContainer = m_container.get();
    ConnectTabContainer();
    m_tour = std::make_unique<CTourPart>(L"MainView", *m_container);
    m_tour->Join();
    return true;
  }
  void OnOwnerDestroy() override {
    if (m_tour) m_tour->Leave();
    Leave();
  }

 private:
  void Leave() {
    if (!m_container || g_tabContainer != m_container.get()) return;
    DisconnectTabContainer();
    if (CNavigatorTreeOnlineToplevelNode::OpenUrlHandler() == &OpenOnlineUrl)
      CNavigatorTreeOnlineToplevelNode::OpenUrlHandler() = nullptr;
    g_tabContainer = nullptr;
  }
  // Made on the first question after the library opened: its library core
  // reads the library on "DBVCoreThread", never here.
  CFVCombinedCore* CombinedCore() {
    if (!m_core && g_libraryOpen != nullptr && g_libraryOpen()) m_core = std::make_unique<CFVCombinedCore>();
    return m_core.get();
  }

  std::unique_ptr<CFVCombinedCore> m_core;
  std::unique_ptr<CTabContainer> m_container;
  CWnd m_empty;
  std::unique_ptr<CTourPart> m_tour;
};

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
  void OnAutoLoudness(ITransportConsoleDlg*) override { Post(2315); }
  void OnMasterEQ(ITransportConsoleDlg*) override { Post(34222); }
  void OnDiscoverSong(ITransportConsoleDlg*) override { Post(6921); }
  void OnFavouriteSong(ITransportConsoleDlg*) override { Post(32814); }
  void OnSplitter(int) override { Post(6974); }
  void OnSleepTimer(ITransportConsoleDlg*) override { Post(2317); }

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

std::unique_ptr<IMainWindowPane> MakeNavigatorPane(CGUIBase_TabView&) { return std::make_unique<NavigatorPane>(); }
std::unique_ptr<IMainWindowPane> MakeTabContainerPane(CGUIBase_TabView&) {
  return std::make_unique<TabContainerPane>();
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

}  // namespace

LibraryOpenTest SetLibraryOpenTest(LibraryOpenTest test) {
  const LibraryOpenTest previous = g_libraryOpen;
  g_libraryOpen = test != nullptr ? test : &ApplicationLibraryIsOpen;
  return previous;
}

void InstallNavigationPanes() {
  // The overlay the visualisation and touch pages cover their list with.
  SetTabViewIntermissionFactory(&MakeTabViewIntermissionOverlay);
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
}

PlaylistFileNodeSelector SetPlaylistFileNodeSelector(PlaylistFileNodeSelector selector) {
  return g_playlistFileSelector.exchange(selector);
}

PlaylistFileChangeFollower SetPlaylistFileChangeFollower(PlaylistFileChangeFollower follower) {
  return g_playlistFileFollower.exchange(follower);
}
