// The navigation part's panes in the real main window, headless on the
// default skin: the navigator tree container with its six sections and
// "Alle Titel" chosen, the transport console, the console's commands
// reaching the window, a click on a row reaching the navigator, and the
// state file written when the window goes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "app/Raradado.h"
#include "config/ConfigurationManager.h"
#include "database/DBAccessMap.h"
#include "mainwindow/JorvoGUISonvera.h"
#include "mainwindow/MainWindowDevices.h"
#include "mainwindow/MainWindowPanes.h"
#include "navigation/navigator/DeviceNodes.h"
#include "skin/controls/ToolTip.h"
#include "skin/treelist/TreeListView.h"
#include "navigation/console/TransportConsoleDlg.h"
#include "navigation/console/TransportConsoleState.h"
#include "navigation/navigator/NavigationPanes.h"
#include "navigation/navigator/PlaylistFileNodes.h"
#include "navigation/navigator/NavigatorTree.h"
#include "navigation/navigator/NavigatorTreeContainer.h"
#include "navigation/navigator/ExplorerNodes.h"
#include "navigation/navigator/NavigatorTreeDBNodes.h"
#include "navigation/tabs/TabContainer.h"
#include "navigation/tabs/TabView.h"
#include "views/ContentViewFiles.h"
#include "navigation/tabs/TabViewDB.h"
#include "navigation/tabs/TabViewExplorer.h"
#include "navigation/tabs/TabViewKelmo.h"
#include "appgui/BrowseHistoryList.h"
#include "appgui/SkinImages.h"
#include "platform/com/Ole.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/user/Backend.h"
#include "appgui/MVJorvoItem.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/detail/OrvelFM.h"
#include "mainwindow/ContentViewProgramHost.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/JorvoMainSeams.h"
#include "skin/controls/SkinnedControls.h"
#include "views/core/OVDBChangeListenerAccu.h"

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

std::string HostFolder() {
  static const std::string folder = [] {
    std::string f = sonvera::testing::TestRoot() + "/navigation-panes-" + std::to_string(getpid());
    std::filesystem::create_directories(f + "/config");
    return f;
  }();
  return folder;
}

class PanesIniManager : public OvConfigurationManager {
 public:
  const OvOSAL::OvPath& GetUserProgramIni() override {
    static OvOSAL::OvPath path(sonvera::win32::HostToMappedPath(HostFolder() + "/user.ini").c_str());
    return path;
  }
  const OvOSAL::OvPath& GetUserConfigDir() override {
    static OvOSAL::OvPath path(sonvera::win32::HostToMappedPath(HostFolder() + "/config/").c_str());
    return path;
  }
};
class PanesFactory : public OvConfigurationManagerFactory {
 public:
  OvConfigurationManager* GetConfigurationManager() override {
    static PanesIniManager* manager = new PanesIniManager;
    return manager;
  }
};

void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

CRaradaDoApp& App() {
  static CRaradaDoApp* app = [] {
    static PanesFactory factory;
    OvConfigurationManager::SetFactory(&factory);
    auto* made = new CRaradaDoApp;
    made->m_nThreadID = ::GetCurrentThreadId();
    // The program's skin, whose image lists the library page's list asks for.
    made->Settings().skinFolder = made->GetSkinPath();
    return made;
  }();
  return *app;
}

class NavigationPanesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::OleInitialize(nullptr);
    App();
    RegisterSkinnedControlsWithDesigner();
    InstallNavigationPanes();
  }
  void TearDown() override { Pump(); }
  std::unique_ptr<CJorvoGUI_Sonvera> Open() {
    auto window = std::make_unique<CJorvoGUI_Sonvera>();
    EXPECT_TRUE(window->Create(CJorvoGUI_Sonvera::IDD, nullptr));
    Pump();
    return window;
  }
  // Tree 0's state file, or tree 1's.
  static std::string StateFile(int tree = 0) {
    return HostFolder() + (tree == 0 ? "/config/NavigatorTree.xml" : "/config/NavigatorTree2.xml");
  }
  static void RemoveStateFiles() {
    std::filesystem::remove(StateFile(0));
    std::filesystem::remove(StateFile(1));
  }
};

TEST_F(NavigationPanesTest, TheNavigatorAndTheConsoleFillTheirPanes) {
  RemoveStateFiles();
  auto window = Open();
  ASSERT_NE(window->GetSafeHwnd(), nullptr);
  auto* container = dynamic_cast<CNavigatorTreeContainer*>(window->GetNavigatorTreeContainer());
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(::GetDlgCtrlID(container->GetSafeHwnd()), 1613);
  EXPECT_EQ(::GetParent(container->GetSafeHwnd()), window->GetCoverSplitter().GetSafeHwnd());
  CNavigatorTree* tree = container->GetPane(0);
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(tree->GetSafeHwnd(), nullptr);
  EXPECT_EQ(::GetDlgCtrlID(tree->GetSafeHwnd()), 6776);
  CNavigatorTree* second = container->GetPane(1);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second->GetSafeHwnd(), nullptr);
  EXPECT_EQ(::GetDlgCtrlID(second->GetSafeHwnd()), 6973);
  EXPECT_TRUE(::IsChild(container->GetSafeHwnd(), second->GetSafeHwnd()));
  // The sections in display order: four in tree 0, the database's nodes
  // below it; the devices and playlists in tree 1.
  auto sectionsOf = [](CNavigatorTree* t) {
    std::vector<std::wstring> sections;
    for (COV_OVTLCViewItem* c = t->GetChildItem(nullptr); c != nullptr; c = t->GetNextSiblingItem(c))
      sections.emplace_back(static_cast<LPCWSTR>(c->GetText()));
    return sections;
  };
  EXPECT_EQ(sectionsOf(tree),
            (std::vector<std::wstring>{L"Meine Musik", L"Mein Computer", L"Webradio", L"Musik online entdecken"}));
  EXPECT_EQ(sectionsOf(second), (std::vector<std::wstring>{L"Geräte", L"Playlisten"}));
  EXPECT_EQ(tree->GetDeviceSection(), nullptr);
  EXPECT_EQ(tree->GetPlaylistSection(), nullptr);
  EXPECT_EQ(second->GetDatabaseSection(), nullptr);
  EXPECT_EQ(container->GetDevicePane(1), second);
  auto* database = dynamic_cast<CNavigatorTreeDBToplevelNode*>(tree->GetDatabaseSection());
  ASSERT_NE(database, nullptr);
  EXPECT_EQ(tree->GetSelectedNode(), database->GetAllTitles());

  auto* console = dynamic_cast<CTransportConsoleDlg*>(window->GetTransportConsole());
  ASSERT_NE(console, nullptr);
  EXPECT_EQ(::GetDlgCtrlID(console->GetSafeHwnd()), 1616);
  EXPECT_EQ(::GetParent(console->GetSafeHwnd()), window->GetTabAndConsoleContainer().GetSafeHwnd());
  EXPECT_NE(console->GetStyle() & WS_VISIBLE, 0u);

  // The console's splitter box goes through the console state to the
  // window, which shows or hides the navigator half.
  COvSplitter& main = window->GetMainSplitter();
  const int before = main.GetHiddenPane();
  CTransportConsoleState::GetInstance()->ToggleSplitter();
  MSG m;
  for (int i = 0; i < 50 && main.GetHiddenPane() == before; ++i) {
    while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
      if (!window->PreTranslateMessage(&m)) {
        ::TranslateMessage(&m);
        ::DispatchMessageW(&m);
      }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(main.GetHiddenPane(), before);
  CTransportConsoleState::GetInstance()->ToggleSplitter();
  for (int i = 0; i < 50 && main.GetHiddenPane() != before; ++i) {
    while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
      if (!window->PreTranslateMessage(&m)) {
        ::TranslateMessage(&m);
        ::DispatchMessageW(&m);
      }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(main.GetHiddenPane(), before);
  Pump();

  // A point on the "Meine Aufnahmen" row belongs to the navigator's view
  // (once the splitters laid their panes out: at most every 50 ms).
  window->ShowWindow(SW_SHOW);
  RECT row{};
  ASSERT_TRUE(tree->GetNavigatorView()->GetItemRect(database->GetMyRecordings(), &row));
  POINT at{row.left + 30, (row.top + row.bottom) / 2};
  HWND hit = nullptr;
  for (int i = 0; i < 500 && hit != tree->GetViewHwnd(); ++i) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    POINT screen = at;
    ::ClientToScreen(tree->GetViewHwnd(), &screen);
    hit = ::WindowFromPoint(screen);
  }
  EXPECT_EQ(hit, tree->GetViewHwnd())
      << "hit " << hit << " (id " << ::GetDlgCtrlID(hit) << ") tree " << tree->GetSafeHwnd() << " container "
      << container->GetSafeHwnd() << " enabled " << ::IsWindowEnabled(hit) << " at " << at.x << "," << at.y;
  // A click there opens "Meine Aufnahmen" without choosing it; a click on
  // its first child chooses that.
  auto click = [&](CNavigatorTreeNode* node) {
    RECT r{};
    ASSERT_TRUE(tree->GetNavigatorView()->GetItemRect(node, &r));
    POINT screen{r.left + 30, (r.top + r.bottom) / 2};
    ::ClientToScreen(tree->GetViewHwnd(), &screen);
    sonvera::win32::user::DeliverMouseMove(screen);
    sonvera::win32::user::DeliverMouseButton(VK_LBUTTON, true, screen);
    sonvera::win32::user::DeliverMouseButton(VK_LBUTTON, false, screen);
    for (int i = 0; i < 20; ++i) {
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  click(database->GetMyRecordings());
  EXPECT_TRUE(tree->IsNodeExpanded(database->GetMyRecordings()));
  EXPECT_EQ(tree->GetSelectedNode(), database->GetAllTitles());
  click(database->GetWebradioRecordings());
  EXPECT_EQ(tree->GetSelectedNode(), database->GetWebradioRecordings());

  window->DestroyWindow();
  Pump();
  // Both state files were written as the window went, each with its
  // tree's sections only.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(std::filesystem::exists(StateFile(i))) << StateFile(i);
    const auto lint = sonvera::testing::RunTool({"xmllint", "--noout", "--nonet", StateFile(i)});
    ASSERT_TRUE(lint.started) << "xmllint is missing";
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
  }
  const auto chosen =
      sonvera::testing::RunTool({"xmllint", "--xpath", "string(//DBNodeWebradioRecorded/@Select)", StateFile(0)});
  EXPECT_EQ(chosen.out.substr(0, 1), "1") << chosen.out;
  const auto names = [](const std::string& file) {
    return sonvera::testing::RunTool(
               {"xmllint", "--xpath",
                "concat(count(/document/NavigatorTree/*), ':', count(/document/NavigatorTree/Devices), "
                "count(/document/NavigatorTree/Playlists), count(/document/NavigatorTree/DBNodes))",
                file})
        .out;
  };
  EXPECT_EQ(names(StateFile(0)).substr(0, 5), "4:001");
  EXPECT_EQ(names(StateFile(1)).substr(0, 5), "2:110");
}

// The library page is made for "Alle Titel" at once, but the application
// has not opened the library (no "VerifyInitDB" ran): the page shows no core
// and keeps asking, and nothing has opened the library or made its change
// relay, which would log in to a server on the GUI thread.
int g_libraryQuestions = 0;
bool LibraryNotOpenYet() {
  ++g_libraryQuestions;
  return false;
}

TEST_F(NavigationPanesTest, TheLibraryPageWaitsForTheLibraryWithoutOpeningIt) {
  // A first start: "Alle Titel" is chosen.
  RemoveStateFiles();
  auto window = Open();
  ASSERT_NE(window->GetSafeHwnd(), nullptr);
  auto* container = dynamic_cast<CTabContainer*>(window->GetTabContainer());
  ASSERT_NE(container, nullptr);
  auto* page = dynamic_cast<CTabViewDB*>(container->GetActiveView());
  ASSERT_NE(page, nullptr) << "the library page is not the active page";
  EXPECT_EQ(page, container->FindPage(ETabPage::eLibrary));
  EXPECT_NE(page->GetStyle() & WS_VISIBLE, 0u);
  EXPECT_TRUE(page->IsWaitingForCore());
  EXPECT_EQ(page->GetViewCore(), nullptr);
  ASSERT_NE(page->GetFilesListbox(), nullptr);

  // The page asks again and again while the library stays closed.
  const LibraryOpenTest previous = SetLibraryOpenTest(&LibraryNotOpenYet);
  g_libraryQuestions = 0;
  for (int i = 0; i < 500 && g_libraryQuestions < 3; ++i) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GE(g_libraryQuestions, 3);
  SetLibraryOpenTest(previous);
  EXPECT_TRUE(page->IsWaitingForCore());
  EXPECT_EQ(page->GetViewCore(), nullptr);

  ovdba::TOVDBPtr<ovdba::CDBAccessMap> map;
  EXPECT_FALSE(ovdba::CDBAccessMap::GetInstance(map, false)) << "the library was opened";
  EXPECT_EQ(COVDBChangeListenerAccu::PeekInstance(), nullptr);

  window->DestroyWindow();
  Pump();
  // No question after the page went.
  const int asked = g_libraryQuestions;
  SetLibraryOpenTest(&LibraryNotOpenYet);
  for (int i = 0; i < 40; ++i) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(g_libraryQuestions, asked);
  SetLibraryOpenTest(previous);
}

// "Meine Laufwerke" under "Mein Computer" opens the explorer page, which
// lists the media files and folders of the start folder.
TEST_F(NavigationPanesTest, MyDrivesShowTheFilesOfTheStartFolder) {
  RemoveStateFiles();
  const std::string folder = HostFolder() + "/Musik";
  std::filesystem::create_directories(folder + "/Alben");
  for (const char* name : {"eins.mp3", "zwei.ogg", "notiz.txt"}) std::ofstream(folder + "/" + name) << "x";
  CExplorerListBox::SetStartFolder(sonvera::win32::HostToMappedPath(folder).c_str());
  auto window = Open();
  ASSERT_NE(window->GetSafeHwnd(), nullptr);
  auto* navigator = dynamic_cast<CNavigatorTreeContainer*>(window->GetNavigatorTreeContainer());
  ASSERT_NE(navigator, nullptr);
  CNavigatorTree* tree = navigator->GetPane(0);
  ASSERT_NE(tree, nullptr);
  CNavigatorTreeExplorerToplevelNode* section = nullptr;
  for (COV_OVTLCViewItem* c = tree->GetChildItem(nullptr); c != nullptr && section == nullptr;
       c = tree->GetNextSiblingItem(c))
    section = dynamic_cast<CNavigatorTreeExplorerToplevelNode*>(c);
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(section->GetText())), L"Mein Computer");
  ASSERT_NE(section->GetExplorerNode(), nullptr);
  ASSERT_TRUE(tree->SelectNode(section->GetExplorerNode()));
  Pump();

  auto* container = dynamic_cast<CTabContainer*>(window->GetTabContainer());
  ASSERT_NE(container, nullptr);
  auto* page = dynamic_cast<CTabViewExplorer*>(container->GetActiveView());
  ASSERT_NE(page, nullptr) << "the explorer page is not the active page";
  EXPECT_NE(page->GetStyle() & WS_VISIBLE, 0u);
  CExplorerListBox* list = page->GetExplorerList();
  ASSERT_NE(list, nullptr);
  std::set<std::wstring> names;
  for (COV_OVTLCViewItem* it = list->GetChildItem(nullptr); it != nullptr; it = list->GetNextSiblingItem(it))
    if (auto* item = dynamic_cast<CMVJorvoItem*>(it))
      if (CFileInfo* record = item->CMVJorvoItem::GetFileInfo())
        names.insert(static_cast<const wchar_t*>(record->GetName()));
  EXPECT_EQ(names, (std::set<std::wstring>{L"Alben", L"eins.mp3", L"zwei.ogg"}));
  window->DestroyWindow();
  Pump();
}

// The navigator's pane chooses "Alle Titel" while the explorer shows: the
// library page comes back in the first tab container.
TEST_F(NavigationPanesTest, TheLibraryNodeIsChosenWhileTheExplorerShows) {
  RemoveStateFiles();
  auto window = Open();
  ASSERT_NE(window->GetSafeHwnd(), nullptr);
  auto* navigator = dynamic_cast<CNavigatorTreeContainer*>(window->GetNavigatorTreeContainer());
  ASSERT_NE(navigator, nullptr);
  CNavigatorTree* tree = navigator->GetPane(0);
  ASSERT_NE(tree, nullptr);
  CNavigatorTreeNode* all = tree->GetSelectedNode();
  ASSERT_NE(all, nullptr);
  CNavigatorTreeExplorerToplevelNode* section = nullptr;
  for (COV_OVTLCViewItem* c = tree->GetChildItem(nullptr); c != nullptr && section == nullptr;
       c = tree->GetNextSiblingItem(c))
    section = dynamic_cast<CNavigatorTreeExplorerToplevelNode*>(c);
  ASSERT_NE(section, nullptr);
  ASSERT_TRUE(tree->SelectNode(section->GetExplorerNode()));
  Pump();
  auto* container = dynamic_cast<CTabContainer*>(window->GetTabContainer());
  ASSERT_NE(container, nullptr);
  ASSERT_NE(dynamic_cast<CTabViewExplorer*>(container->GetActiveView()), nullptr);
  ASSERT_NE(window->GetNavigatorPane(), nullptr);
  EXPECT_TRUE(window->GetNavigatorPane()->SelectLibraryNode());
  Pump();
  EXPECT_EQ(tree->GetSelectedNode(), all);
  EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(all->GetText())), L"Alle Titel");
  EXPECT_NE(dynamic_cast<CTabViewDB*>(container->GetActiveView()), nullptr) << "the library page is not shown";
  window->DestroyWindow();
  Pump();
}

std::set<std::wstring> ListedNames(CExplorerListBox* list) {
  std::set<std::wstring> names;
  for (COV_OVTLCViewItem* it = list->GetChildItem(nullptr); it != nullptr; it = list->GetNextSiblingItem(it))
    if (auto* item = dynamic_cast<CMVJorvoItem*>(it))
      if (CFileInfo* record = item->CMVJorvoItem::GetFileInfo())
        names.insert(static_cast<const wchar_t*>(record->GetName()));
  return names;
}

std::vector<std::wstring> g_followed;
void RecordFollowedChange(CNavigatorTree&, const wchar_t* oldPath, const wchar_t* newPath) {
  g_followed.push_back(std::wstring(oldPath ? oldPath : L"") + L">" + (newPath ? newPath : L""));
}

// The main window's file-change notices reach the explorer page's list (new,
// renamed and deleted files of the shown folder), the navigator's playlist
// nodes, and the similarity analysis for files that went away.
TEST_F(NavigationPanesTest, FileChangeNoticesReachTheExplorerPageAndTheNavigator) {
  RemoveStateFiles();
  const std::string folder = HostFolder() + "/Wechsel";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  for (const char* name : {"eins.mp3", "zwei.ogg"}) std::ofstream(folder + "/" + name) << "x";
  auto mapped = [&](const char* name) { return sonvera::win32::HostToMappedPath(folder + "/" + name); };
  CExplorerListBox::SetStartFolder(sonvera::win32::HostToMappedPath(folder).c_str());
  std::vector<std::wstring> forgotten;
  RemovedFileAnalysisHook() = [&](const wchar_t* path) { forgotten.push_back(path); };
  auto window = Open();
  ASSERT_NE(window->GetSafeHwnd(), nullptr);
  auto* navigator = dynamic_cast<CNavigatorTreeContainer*>(window->GetNavigatorTreeContainer());
  ASSERT_NE(navigator, nullptr);
  CNavigatorTree* tree = navigator->GetPane(0);
  ASSERT_NE(tree, nullptr);
  CNavigatorTreeExplorerToplevelNode* section = nullptr;
  for (COV_OVTLCViewItem* c = tree->GetChildItem(nullptr); c != nullptr && section == nullptr;
       c = tree->GetNextSiblingItem(c))
    section = dynamic_cast<CNavigatorTreeExplorerToplevelNode*>(c);
  ASSERT_NE(section, nullptr);
  ASSERT_TRUE(tree->SelectNode(section->GetExplorerNode()));
  Pump();
  auto* container = dynamic_cast<CTabContainer*>(window->GetTabContainer());
  ASSERT_NE(container, nullptr);
  auto* page = dynamic_cast<CTabViewExplorer*>(container->GetActiveView());
  ASSERT_NE(page, nullptr);
  CExplorerListBox* list = page->GetExplorerList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(ListedNames(list), (std::set<std::wstring>{L"eins.mp3", L"zwei.ogg"}));
  EXPECT_EQ(SetPlaylistFileChangeFollower(&RecordFollowedChange), &FollowPlaylistFileChange);
  g_followed.clear();

  // A new file, a renamed one and a deleted one, as the program's own file
  // operations announce them.
  std::ofstream(folder + "/drei.mp3") << "x";
  CRaradaDoDlg::PostFileChange(L"", mapped("drei.mp3").c_str(), 0);
  std::filesystem::rename(folder + "/zwei.ogg", folder + "/vier.ogg");
  CRaradaDoDlg::PostFileChange(mapped("zwei.ogg").c_str(), mapped("vier.ogg").c_str(), 0);
  std::filesystem::remove(folder + "/eins.mp3");
  CRaradaDoDlg::PostFileChange(mapped("eins.mp3").c_str(), L"", 0);
  Pump();
  EXPECT_EQ(ListedNames(list), (std::set<std::wstring>{L"drei.mp3", L"vier.ogg"}));
  EXPECT_EQ(g_followed, (std::vector<std::wstring>{L">" + mapped("drei.mp3"),
                                                    mapped("zwei.ogg") + L">" + mapped("vier.ogg"),
                                                    mapped("eins.mp3") + L">"}));
  EXPECT_EQ(forgotten, (std::vector<std::wstring>{mapped("eins.mp3")}));
  EXPECT_EQ(SetPlaylistFileChangeFollower(&FollowPlaylistFileChange), &RecordFollowedChange);
  RemovedFileAnalysisHook() = nullptr;
  window->DestroyWindow();
  Pump();
}

}  // namespace

namespace {

std::vector<std::pair<CNavigatorTree*, std::wstring>> g_playlistSelections;
bool g_playlistSelectionAnswer = false;
bool RecordPlaylistSelection(CNavigatorTree& tree, const wchar_t* path) {
  g_playlistSelections.push_back({&tree, path});
  return g_playlistSelectionAnswer;
}

}  // namespace

// The main window's choice of a saved playlist file reaches the navigator
// through the selector the panes install ("Meine Playlisten"); a file that
// is not there is not chosen.
TEST_F(NavigationPanesTest, ASavedPlaylistFileIsChosenThroughTheInstalledSelector) {
  auto window = Open();
  ASSERT_NE(window->GetSafeHwnd(), nullptr);
  g_playlistSelections.clear();
  EXPECT_FALSE(window->SelectPlaylistFile(L"C:\\Playlisten\\a.ovpl"));
  EXPECT_EQ(SetPlaylistFileNodeSelector(&RecordPlaylistSelection), &SelectPlaylistFileNode);
  g_playlistSelectionAnswer = true;
  EXPECT_TRUE(window->SelectPlaylistFile(L"C:\\Playlisten\\a.ovpl"));
  g_playlistSelectionAnswer = false;
  EXPECT_FALSE(window->SelectPlaylistFile(L"C:\\Playlisten\\b.ovpl"));
  EXPECT_EQ(SetPlaylistFileNodeSelector(&SelectPlaylistFileNode), &RecordPlaylistSelection);
  ASSERT_EQ(g_playlistSelections.size(), 2u);
  EXPECT_EQ(g_playlistSelections[0].second, L"C:\\Playlisten\\a.ovpl");
  EXPECT_EQ(g_playlistSelections[1].second, L"C:\\Playlisten\\b.ovpl");
  // The tree asked is the window's navigator.
  auto* container = dynamic_cast<CNavigatorTreeContainer*>(window->GetNavigatorTreeContainer());
  ASSERT_NE(container, nullptr);
  EXPECT_TRUE(::IsChild(container->GetSafeHwnd(), g_playlistSelections[0].first->GetSafeHwnd()));
  window->DestroyWindow();
}

// The window's current content view is that of the tab container the
// keyboard focus belongs to: with the focus in tree 0 the first container's
// page (the library page of "Alle Titel" with its files list), with the
// focus in tree 1 the second container's page, even though the first
// container's differs.
TEST_F(NavigationPanesTest, TheCurrentContentViewIsThatOfTheShownPage) {
  RemoveStateFiles();
  auto window = Open();
  ASSERT_NE(window->GetSafeHwnd(), nullptr);
  window->ShowWindow(SW_SHOW);
  auto* container = dynamic_cast<CTabContainer*>(window->GetTabContainer());
  auto* second = dynamic_cast<CTabContainer*>(window->GetSecondTabContainer());
  auto* trees = dynamic_cast<CNavigatorTreeContainer*>(window->GetNavigatorTreeContainer());
  ASSERT_NE(container, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(trees, nullptr);
  CTabView* page = container->GetActiveView();
  ASSERT_NE(page, nullptr);
  EXPECT_NE(page->GetContentView(), nullptr);
  ::SetFocus(trees->GetPane(0)->GetViewHwnd());
  EXPECT_EQ(window->GetCurrentContentView(), page->GetContentView());
  EXPECT_NE(dynamic_cast<CContentViewFiles*>(window->GetCurrentContentView()), nullptr);

  // Tree 1 took its initial node ("Zuletzt hinzugefügte Titel"), whose
  // playlist page the second container shows once it is back.
  CTabView* listPage = second->GetActiveView();
  ASSERT_NE(listPage, nullptr);
  ASSERT_NE(listPage->GetContentView(), nullptr);
  ASSERT_NE(listPage->GetContentView(), page->GetContentView());
  if (window->GetSecondSplitter().GetHiddenPane() != -1) window->TogglePane(0);
  ::SetFocus(trees->GetPane(1)->GetViewHwnd());
  EXPECT_EQ(window->GetCurrentContentView(), listPage->GetContentView());
  window->DestroyWindow();
}

// The child of `parent` whose state key is `key`; null without one.
CNavigatorTreeNode* ChildWithStateKey(CNavigatorTree& tree, COV_OVTLCViewItem* parent, const wchar_t* key) {
  for (COV_OVTLCViewItem* c = tree.GetChildItem(parent); c != nullptr; c = tree.GetNextSiblingItem(c)) {
    auto* node = dynamic_cast<CNavigatorTreeNode*>(c);
    CString own;
    if (node != nullptr) node->GetStateKey(own);
    if (own == key) return node;
  }
  return nullptr;
}

// A first start: tree 1 takes its initial node and the console's playlist
// toggle runs once, so only the first tab container shows; choosing a node
// of tree 1 brings the second one back without counting a toggle. Tree 1's
// pages open in the second container, tree 0's in the first.
TEST_F(NavigationPanesTest, TreeOneChoosesThePagesOfTheSecondTabContainer) {
  RemoveStateFiles();
  auto window = Open();
  ASSERT_NE(window->GetSafeHwnd(), nullptr);
  auto* first = dynamic_cast<CTabContainer*>(window->GetTabContainer());
  auto* second = dynamic_cast<CTabContainer*>(window->GetSecondTabContainer());
  auto* trees = dynamic_cast<CNavigatorTreeContainer*>(window->GetNavigatorTreeContainer());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(trees, nullptr);
  EXPECT_EQ(::GetDlgCtrlID(second->GetSafeHwnd()), 1621);
  EXPECT_EQ(::GetParent(second->GetSafeHwnd()), window->GetSecondSplitter().GetSafeHwnd());
  EXPECT_EQ(window->GetSecondSplitter().GetHiddenPane(), 1);
  CNavigatorTree* tree1 = trees->GetPane(1);
  ASSERT_NE(tree1, nullptr);
  CNavigatorTreeNode* chosen = tree1->GetSelectedNode();
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->GetText(), CNavigatorTree::RecentlyAddedText());
  ASSERT_NE(second->GetActiveView(), nullptr);
  EXPECT_NE(second->FindPage(ETabPage::ePlaylist), nullptr);
  EXPECT_EQ(first->FindPage(ETabPage::ePlaylist), nullptr);
  EXPECT_NE(dynamic_cast<CTabViewDB*>(first->GetActiveView()), nullptr);

  // Another node of tree 1: the burn list, which opens in the second
  // container and shows it again.
  CNavigatorTreeTopLevelNode* devices = tree1->GetDeviceSection();
  ASSERT_NE(devices, nullptr);
  CNavigatorTreeNode* burn = ChildWithStateKey(*tree1, devices, L"Kelmo");
  ASSERT_NE(burn, nullptr);
  ASSERT_TRUE(tree1->SelectNode(burn));
  Pump();
  EXPECT_EQ(window->GetSecondSplitter().GetHiddenPane(), -1);
  EXPECT_FALSE(window->IsQuietToggle());
  EXPECT_EQ(second->GetActiveView(), second->FindPage(ETabPage::eBurn));
  EXPECT_EQ(first->FindPage(ETabPage::eBurn), nullptr);

  // The console's toggle hides and shows the second container again.
  window->TogglePane(0);
  EXPECT_EQ(window->GetSecondSplitter().GetHiddenPane(), 1);
  window->TogglePane(0);
  EXPECT_EQ(window->GetSecondSplitter().GetHiddenPane(), -1);
  window->DestroyWindow();
  Pump();

  // The next start takes the burn list from tree 1's state file and keeps
  // the second container shown; the initial node is not chosen again.
  auto again = Open();
  auto* trees2 = dynamic_cast<CNavigatorTreeContainer*>(again->GetNavigatorTreeContainer());
  ASSERT_NE(trees2, nullptr);
  CNavigatorTreeNode* back = trees2->GetPane(1)->GetSelectedNode();
  ASSERT_NE(back, nullptr);
  CString key;
  back->GetStateKey(key);
  EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(key)), L"Kelmo");
  EXPECT_EQ(again->GetSecondSplitter().GetHiddenPane(), -1);
  auto* second2 = dynamic_cast<CTabContainer*>(again->GetSecondTabContainer());
  ASSERT_NE(second2, nullptr);
  EXPECT_EQ(second2->GetActiveView(), second2->FindPage(ETabPage::eBurn));
  again->DestroyWindow();
  Pump();
}

// A navigator state written before the navigator was split (one file in
// the second name with all six sections) gives tree 0 its share when tree
// 0's own file is missing: "Andere Aufnahmen" chosen there is chosen again;
// at close tree 0 writes its own file.
TEST_F(NavigationPanesTest, AnOlderSingleStateFileStillGivesTreeZeroItsState) {
  RemoveStateFiles();
  {
    auto window = Open();
    window->DestroyWindow();
    Pump();
  }
  // The older file: both files' sections under one root, "Andere
  // Aufnahmen" chosen.
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  std::string zero = read(StateFile(0));
  const std::string one = read(StateFile(1));
  const size_t zeroEnd = zero.rfind("</NavigatorTree>");
  const size_t oneBegin = one.find("<NavigatorTree>");
  const size_t oneEnd = one.rfind("</NavigatorTree>");
  ASSERT_NE(zeroEnd, std::string::npos) << zero;
  ASSERT_NE(oneBegin, std::string::npos) << one;
  ASSERT_NE(oneEnd, std::string::npos);
  const size_t inner = oneBegin + std::string("<NavigatorTree>").size();
  std::string older = zero.substr(0, zeroEnd) + one.substr(inner, oneEnd - inner) + zero.substr(zeroEnd);
  for (size_t at = older.find("Select=\"1\""); at != std::string::npos; at = older.find("Select=\"1\"", at))
    older.replace(at, 10, "Select=\"0\"");
  const size_t node = older.find("<DBNodeWebradioRecorded");
  ASSERT_NE(node, std::string::npos) << older;
  const size_t select = older.find("Select=\"0\"", node);
  ASSERT_NE(select, std::string::npos);
  older.replace(select, 10, "Select=\"1\"");
  RemoveStateFiles();
  std::ofstream(StateFile(1), std::ios::binary) << older;
  const auto lint = sonvera::testing::RunTool({"xmllint", "--noout", "--nonet", StateFile(1)});
  ASSERT_EQ(lint.exitCode, 0) << lint.err << older;

  auto window = Open();
  auto* trees = dynamic_cast<CNavigatorTreeContainer*>(window->GetNavigatorTreeContainer());
  ASSERT_NE(trees, nullptr);
  auto* database = dynamic_cast<CNavigatorTreeDBToplevelNode*>(trees->GetPane(0)->GetDatabaseSection());
  ASSERT_NE(database, nullptr);
  EXPECT_EQ(trees->GetPane(0)->GetSelectedNode(), database->GetWebradioRecordings());
  window->DestroyWindow();
  Pump();
  ASSERT_TRUE(std::filesystem::exists(StateFile(0)));
  const auto chosen =
      sonvera::testing::RunTool({"xmllint", "--xpath", "string(//DBNodeWebradioRecorded/@Select)", StateFile(0)});
  EXPECT_EQ(chosen.out.substr(0, 1), "1") << chosen.out;
  // Tree 1's file holds its own sections again.
  const auto sections = sonvera::testing::RunTool(
      {"xmllint", "--xpath", "count(/document/NavigatorTree/DBNodes)", StateFile(1)});
  EXPECT_EQ(sections.out.substr(0, 1), "0") << sections.out;
}

namespace {

// A player on a drive letter (or none, -1) for the device section.
class DrivePlayer : public IPortableDevice {
 public:
  DrivePlayer(const wchar_t* name, int drive) : m_name(name), m_drive(drive) {}
  void AddRef() override { ++refs; }
  void Release() override { --refs; }
  CString GetName() override { return m_name; }
  CString GetDeviceId() override { return CString(L"usb-") + m_name; }
  CPortableIdentity GetIdentity() override { return CPortableIdentity{1, 2, static_cast<uint16_t>(m_drive + 10)}; }
  bool CreateDirectory(const wchar_t*, const wchar_t*) override { return false; }
  int GetDriveNumber() override { return m_drive; }
  std::atomic<int> refs{1};

 private:
  CString m_name;
  int m_drive;
};

class PlayerManager : public IPortableDeviceManager {
 public:
  void AddListener(IPortableManagerListener* l) override { listener = l; }
  void RemoveListener(IPortableManagerListener* l) override {
    if (listener == l) listener = nullptr;
  }
  void EnumerateDevices(std::vector<IPortableDevice*>& out) override {
    for (DrivePlayer* d : devices) {
      d->AddRef();
      out.push_back(d);
    }
  }
  void SearchForDevices() override { ++searches; }
  void Report(std::vector<DrivePlayer*> now) {
    devices = std::move(now);
    if (listener != nullptr) listener->DevicesChanged();
  }
  std::vector<DrivePlayer*> devices;
  IPortableManagerListener* listener = nullptr;
  int searches = 0;
};

class OpticalDrives : public IDeviceDriveManager {
 public:
  int GetOpticalDriveCount() override { return 2; }
  bool GetOpticalDrive(int index, CString& root) override {
    if (index < 0 || index > 1) return false;
    root = index == 0 ? L"D:\\" : L"E:\\";
    return true;
  }
  bool HasMoreThanOneTrack(int) override { return true; }
  bool Eject(const wchar_t*) override { return false; }
  void AddDeviceListener(IListenerDevice*) override {}
  void RemoveDeviceListener(IListenerDevice*) override {}
};

// What the device section told its pages.
class DeviceActions : public IListenerDeviceAction {
 public:
  void RefreshRequested(const wchar_t* path) override { refreshed.push_back(path); }
  std::vector<std::wstring> refreshed;
};

std::vector<CNavigatorTreePortableNode*> PlayerNodes(CNavigatorTree& tree, COV_OVTLCViewItem* start) {
  std::vector<CNavigatorTreePortableNode*> out;
  for (COV_OVTLCViewItem* c = tree.GetChildItem(start); c != nullptr; c = tree.GetNextSiblingItem(c)) {
    if (auto* player = dynamic_cast<CNavigatorTreePortableNode*>(c)) out.push_back(player);
    for (CNavigatorTreePortableNode* below : PlayerNodes(tree, c)) out.push_back(below);
  }
  return out;
}

std::wstring TipText(COV_ToolTip* tip) {
  if (tip == nullptr) return L"";
  TipTool* tool = tip->FindTool(0);
  return tool != nullptr ? tool->text : L"";
}

// The drive handling's services for one removable drive F: (5) and the
// optical drives D: and E:, all ready; the user answers "Anzeigen".
void UseTestDrives(bool* ready) {
  CMainWindowDeviceServices& services = MainWindowDeviceServices();
  services.driveType = [](int drive) -> UINT {
    if (drive == 3 || drive == 4) return DRIVE_CDROM;
    return drive == 5 ? DRIVE_REMOVABLE : DRIVE_FIXED;
  };
  services.isDriveReady = [ready](int drive) { return drive == 5 ? *ready : true; };
  services.isForeground = [] { return true; };
  services.trackCount = [](int) { return 12; };
  services.readTrackInfo = [](int, int) { return true; };
  services.askExternalMedia = [] { return 1; };
  services.canMakeCurrent = [ready](int drive) { return drive == 5 ? *ready : true; };
}

}  // namespace

// The drive handling reaches the navigator's device section in tree 1: an
// audio CD the user wants shown chooses its drive's node (and the second
// tab container its page), a removable player announces itself beside the
// section once and for 3 s, a second arrival replaces the first tip, and
// a player that goes is announced only when the section showed it; its
// node then goes. A drive's refresh reaches the section's pages.
TEST_F(NavigationPanesTest, AudioCdsAndPlayersReachTheDeviceSectionOfTreeOne) {
  RemoveStateFiles();
  OpticalDrives drives;
  PlayerManager players;
  SetDeviceDriveManager(&drives);
  SetPortableDeviceManager(&players);
  bool ready = true;
  UseTestDrives(&ready);
  // A player's row draws its busy animation from the skin's
  // "ActivityCtrlTransp" list; a skin image that cannot be loaded is
  // reported (a box in the program), here collected.
  std::vector<std::wstring> skinFaults;
  CSkinImageListMgr::SetErrorReporter([&skinFaults](const wchar_t* text) { skinFaults.emplace_back(text); });
  auto window = Open();
  ASSERT_NE(window->GetSafeHwnd(), nullptr);
  window->ShowWindow(SW_SHOW);
  Pump();
  auto* trees = dynamic_cast<CNavigatorTreeContainer*>(window->GetNavigatorTreeContainer());
  ASSERT_NE(trees, nullptr);
  CNavigatorTree* tree1 = trees->GetPane(1);
  ASSERT_NE(tree1, nullptr);
  auto* section = dynamic_cast<CNavigatorTreeDeviceToplevelNode*>(tree1->GetDeviceSection());
  ASSERT_NE(section, nullptr);
  section->OnRefresh();
  Pump();
  const int searched = players.searches;
  CNavigatorTreeDeviceNode* e = section->FindDeviceNodeByPath(nullptr, L"E:\\");
  ASSERT_NE(e, nullptr);
  auto* second = dynamic_cast<CTabContainer*>(window->GetSecondTabContainer());
  ASSERT_NE(second, nullptr);

  // A disc in E: (4), "Anzeigen".
  window->SendMessage(CRaradaDoDlg::kMsgMediumChange, 4, 1);
  Pump();
  EXPECT_EQ(tree1->GetSelectedNode(), e);
  EXPECT_EQ(second->GetActiveView(), second->FindPage(ETabPage::eCD));
  EXPECT_NE(second->GetActiveView(), nullptr);
  EXPECT_EQ(window->GetSecondSplitter().GetHiddenPane(), -1);

  // The second container's showing lays tree 1 out again later (posted
  // sizes): the section's row must have come to rest before the tip is
  // placed beside it. On a loaded machine the later layout can come more
  // than one poll after the first: the row counts as at rest once it has
  // not moved for a fifth of a second.
  RECT settled{};
  for (int i = 0, still = 0; i < 300 && still < 10; ++i) {
    Pump();
    RECT now{};
    ASSERT_TRUE(tree1->GetView()->GetItemRect(section, &now));
    ASSERT_TRUE(tree1->GetView()->ClientToScreenRect(&now));
    still = i > 0 && ::EqualRect(&now, &settled) ? still + 1 : 0;
    settled = now;
    ::Sleep(20);
  }

  // A player on F: arrives: the manager is asked again and the tip shows
  // beside the section's row.
  window->SendMessage(CRaradaDoDlg::kMsgDriveChange, 5, 1);
  Pump();
  EXPECT_EQ(players.searches, searched + 1);
  // The manager knew no player: the section is to announce the next one.
  EXPECT_TRUE(section->HasNoDeviceMark());
  COV_ToolTip* tip = window->GetDeviceTip();
  ASSERT_NE(tip, nullptr);
  ASSERT_NE(tip->GetSafeHwnd(), nullptr);
  EXPECT_TRUE(tip->IsWindowVisible());
  EXPECT_EQ(TipText(tip), L"Portables Ger\u00e4t jetzt verf\u00fcgbar");
  EXPECT_EQ(window->GetDeviceTipText(), L"Portables Ger\u00e4t jetzt verf\u00fcgbar</TT_STYLE INI=\"NSK\">");
  RECT row{};
  ASSERT_TRUE(tree1->GetView()->GetItemRect(section, &row));
  ASSERT_TRUE(tree1->GetView()->ClientToScreenRect(&row));
  RECT placed{};
  tip->GetWindowRect(&placed);
  EXPECT_NEAR(placed.left, row.left - 40 + 2, 2);
  EXPECT_NEAR(placed.top, row.top - 20 + 18, 2);

  // A second arrival leaves one tip: the new one.
  const HWND firstTip = tip->GetSafeHwnd();
  window->SendMessage(CRaradaDoDlg::kMsgDriveChange, 5, 1);
  Pump();
  EXPECT_FALSE(::IsWindow(firstTip));
  ASSERT_NE(window->GetDeviceTip(), nullptr);
  EXPECT_TRUE(window->GetDeviceTip()->IsWindowVisible());
  EXPECT_EQ(players.searches, searched + 2);

  // Not for a fixed drive, nor while the window or the navigator half is hidden.
  EXPECT_FALSE(window->ShowDeviceArrivedTip(2, L"", 1));
  EXPECT_TRUE(window->ShowDeviceArrivedTip(-1, L"", 1));
  window->ShowWindow(SW_HIDE);
  EXPECT_FALSE(window->ShowDeviceArrivedTip(-1, L"", 1));
  window->ShowWindow(SW_SHOW);
  window->GetMainSplitter().SetHiddenPane(0);
  EXPECT_FALSE(window->ShowDeviceArrivedTip(-1, L"", 1));
  window->GetMainSplitter().SetHiddenPane(-1);
  Pump();

  // The tip goes after its display time.
  const auto shownAt = std::chrono::steady_clock::now();
  ASSERT_TRUE(window->ShowDeviceArrivedTip(5, L"", 1));
  while (window->GetDeviceTip()->IsWindowVisible() &&
         std::chrono::steady_clock::now() - shownAt < std::chrono::seconds(6)) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const auto shownFor = std::chrono::steady_clock::now() - shownAt;
  EXPECT_FALSE(window->GetDeviceTip()->IsWindowVisible());
  EXPECT_GE(shownFor, std::chrono::milliseconds(2900));

  // The player is listed; then it goes (F: no longer ready): the tip says
  // so and the section drops its node.
  DrivePlayer stick(L"Stick", 5);
  players.Report({&stick});
  Pump();
  ASSERT_EQ(PlayerNodes(*tree1, section).size(), 1u);
  // It was the first: the section announces it at "Portable Geräte", once.
  ASSERT_NE(section->GetAnnouncementTip(), nullptr);
  EXPECT_TRUE(section->GetAnnouncementTip()->IsWindowVisible());
  EXPECT_EQ(TipText(section->GetAnnouncementTip()), L"Portables Ger\u00e4t jetzt verf\u00fcgbar");
  EXPECT_FALSE(section->HasNoDeviceMark());
  const HWND announced = section->GetAnnouncementTip()->GetSafeHwnd();
  ::RedrawWindow(tree1->GetView()->GetControlHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Pump();
  EXPECT_EQ(CSkinImageListMgr::GetInstance()->GetImageCount(19), 9);
  EXPECT_EQ(skinFaults, std::vector<std::wstring>{});
  players.devices.clear();
  ready = false;
  window->NotifyPortableListeners(5, 1);
  Pump();
  EXPECT_EQ(TipText(window->GetDeviceTip()), L"Portables Ger\u00e4t wurde entfernt");
  EXPECT_TRUE(window->GetDeviceTip()->IsWindowVisible());
  EXPECT_TRUE(PlayerNodes(*tree1, section).empty());
  // The manager listed none any more: the next player is announced again.
  EXPECT_TRUE(section->HasNoDeviceMark());
  // Nothing shown for a drive without a player node, nor for numbers
  // outside the drive letters.
  DrivePlayer other(L"Other", 6);
  players.Report({&other});
  Pump();
  ASSERT_NE(section->GetAnnouncementTip(), nullptr);
  EXPECT_NE(section->GetAnnouncementTip()->GetSafeHwnd(), announced);
  EXPECT_TRUE(section->GetAnnouncementTip()->IsWindowVisible());
  EXPECT_FALSE(section->HasNoDeviceMark());
  EXPECT_FALSE(window->ShowDeviceRemovedTip(7, L"", 1));
  EXPECT_FALSE(window->ShowDeviceRemovedTip(40, L"", 1));
  EXPECT_TRUE(window->ShowDeviceRemovedTip(-1, L"", 1));
  EXPECT_FALSE(section->HasNoDeviceMark());
  window->ShowDeviceRemovedTip(-1, L"", 0);
  EXPECT_TRUE(section->HasNoDeviceMark());

  // The start-up's drive refresh goes through the navigator's pane.
  DeviceActions actions;
  static_cast<CListenerAccu<IListenerDeviceAction>*>(section)->AddListener(&actions);
  ASSERT_NE(window->GetNavigatorPane(), nullptr);
  EXPECT_TRUE(window->GetNavigatorPane()->RefreshDriveNode(L"D:\\"));
  EXPECT_EQ(actions.refreshed, (std::vector<std::wstring>{L"D:\\"}));
  static_cast<CListenerAccu<IListenerDeviceAction>*>(section)->RemoveListener(&actions);

  window->DestroyWindow();
  Pump();
  players.devices.clear();
  SetPortableDeviceManager(nullptr);
  SetDeviceDriveManager(nullptr);
  ResetMainWindowDeviceServices();
  CSkinImageListMgr::SetErrorReporter(nullptr);
}

// Both tab containers' pages write to the window's browse history: a step
// back from the explorer page (first container) to the burn list (second
// container, hidden meanwhile) brings the burn page back in the second
// container and shows that container again; forward returns to the
// explorer. An entry of no page restores nothing.
TEST_F(NavigationPanesTest, TheBrowseHistoryRunsThroughBothTabContainers) {
  RemoveStateFiles();
  auto window = Open();
  ASSERT_NE(window->GetSafeHwnd(), nullptr);
  auto* first = dynamic_cast<CTabContainer*>(window->GetTabContainer());
  auto* second = dynamic_cast<CTabContainer*>(window->GetSecondTabContainer());
  auto* trees = dynamic_cast<CNavigatorTreeContainer*>(window->GetNavigatorTreeContainer());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(trees, nullptr);
  EXPECT_EQ(first->GetOwner(), static_cast<IBrowseHistoryListener*>(window.get()));
  EXPECT_EQ(second->GetOwner(), static_cast<IBrowseHistoryListener*>(window.get()));
  CBrowseHistoryList& history = window->GetBrowseHistory();
  history.ReleaseAll();

  // The burn list in tree 1, then "Mein Computer" in tree 0.
  CNavigatorTree* tree1 = trees->GetPane(1);
  CNavigatorTreeTopLevelNode* devices = tree1->GetDeviceSection();
  ASSERT_NE(devices, nullptr);
  CNavigatorTreeNode* burn = ChildWithStateKey(*tree1, devices, L"Kelmo");
  ASSERT_NE(burn, nullptr);
  ASSERT_TRUE(tree1->SelectNode(burn));
  Pump();
  CTabView* burnPage = second->FindPage(ETabPage::eBurn);
  ASSERT_NE(burnPage, nullptr);
  const int afterBurn = history.GetCount();
  EXPECT_GE(afterBurn, 1);
  CNavigatorTree* tree0 = trees->GetPane(0);
  CNavigatorTreeExplorerToplevelNode* explorer = nullptr;
  for (COV_OVTLCViewItem* c = tree0->GetChildItem(nullptr); c != nullptr && explorer == nullptr;
       c = tree0->GetNextSiblingItem(c))
    explorer = dynamic_cast<CNavigatorTreeExplorerToplevelNode*>(c);
  ASSERT_NE(explorer, nullptr);
  ASSERT_TRUE(tree0->SelectNode(explorer->GetExplorerNode()));
  Pump();
  auto* explorerPage = dynamic_cast<CTabViewExplorer*>(first->GetActiveView());
  ASSERT_NE(explorerPage, nullptr);
  EXPECT_GT(history.GetCount(), afterBurn);

  // The second container goes out of sight; back from the explorer.
  window->TogglePane(0);
  ASSERT_EQ(window->GetSecondSplitter().GetHiddenPane(), 1);
  CTabView* otherPage = second->FindPage(ETabPage::ePlaylist);
  if (otherPage != nullptr) second->SetActiveView(otherPage);
  while (history.GetCurrentIndex() > afterBurn - 1 && explorerPage->GoBack() != 0) Pump();
  Pump();
  EXPECT_EQ(second->GetActiveView(), burnPage);
  EXPECT_EQ(window->GetSecondSplitter().GetHiddenPane(), -1);
  EXPECT_FALSE(window->IsQuietToggle());
  EXPECT_EQ(first->GetActiveView(), explorerPage);

  // Forward again: the explorer page's entry, in the first container.
  EXPECT_EQ(burnPage->GoForward(), 1);
  Pump();
  EXPECT_EQ(first->GetActiveView(), explorerPage);

  // An entry of no page.
  auto* stray = new CBFITabViewKelmo(nullptr);
  EXPECT_FALSE(window->RestoreHistoryItem(stray));
  stray->Release();
  window->DestroyWindow();
  Pump();
}

namespace {

// A list of the program's whose selection is a set of files on disk.
class SelectedFilesList : public CWnd, public CContentViewFiles {
 public:
  int CollectSelectedFiles(CFileInfoArray& files, void*, int, int, int append) override {
    if (append == 0) files.RemoveAll();
    for (const std::wstring& path : selection) {
      auto* record = new CFileInfo();
      record->AddRef();
      if (media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(path.c_str()), *record, 0, 0))
        files.Add(record);
      record->Release();
    }
    return files.GetCount() > 0 ? 1 : 0;
  }
  std::vector<std::wstring> selection;
};

// The window with that list as its view 2955 and its messages recorded.
class ServicesWindow : public CJorvoGUI_Sonvera {
 public:
  static constexpr int kSourceView = 2955;
  CWnd* GetView(int id) override {
    if (id == kSourceView && source != nullptr) return source;
    return CJorvoGUI_Sonvera::GetView(id);
  }
  // The services' messages by their string id.
  int ShowServiceText(const wchar_t* text, UINT, UINT) override {
    for (UINT id : {12173u, 62120u}) {
      wchar_t expected[256] = {};
      if (::LoadStringW(nullptr, id, expected, 256) > 0 && text != nullptr && std::wcscmp(text, expected) == 0)
        messages.push_back(id);
    }
    return IDOK;
  }
  SelectedFilesList* source = nullptr;
  std::vector<UINT> messages;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool SamePlace(const OvOSAL::OvString& shown, const std::wstring& folder) { return shown.CompareNoCase(folder.c_str()) == 0; }

CFileInfo* RecordOf(const std::wstring& path) {
  auto* record = new CFileInfo();
  record->AddRef();
  EXPECT_TRUE(media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(path.c_str()), *record, 0, 0));
  return record;
}

}  // namespace

// The window's explorer services: the explorer page opens at their folder,
// each place is a browse-history entry, a file is shown selected in its
// folder, and files of another list go into the explorer's folder (a name
// that is taken there keeps its file).
TEST_F(NavigationPanesTest, TheWindowsServicesOpenTheExplorerAtTheirPlaceAndCopyIntoItsFolder) {
  RemoveStateFiles();
  const std::string root = HostFolder() + "/Dienste";
  std::filesystem::remove_all(root);
  for (const char* sub : {"/eins", "/zwei", "/quelle"}) std::filesystem::create_directories(root + sub);
  std::ofstream(root + "/eins/a.mp3") << "eins";
  std::ofstream(root + "/zwei/b.mp3") << "zwei";
  std::ofstream(root + "/quelle/b.mp3") << "quelle-b";
  std::ofstream(root + "/quelle/c.mp3") << "quelle-c";
  auto mapped = [&](const char* sub) { return sonvera::win32::HostToMappedPath(root + sub); };
  const std::wstring eins = mapped("/eins") + L"\\", zwei = mapped("/zwei") + L"\\";

  // The program's transfer of files, as the program installs it with its window.
  InstallContentViewProgramHost();
  ServicesWindow window;
  ASSERT_TRUE(window.Create(CJorvoGUI_Sonvera::IDD, nullptr));
  Pump();
  auto* container = dynamic_cast<CTabContainer*>(window.GetTabContainer());
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(dynamic_cast<CTabViewExplorer*>(container->GetActiveView()), nullptr);
  CBrowseHistoryList& history = window.GetBrowseHistory();
  history.ReleaseAll();

  // The explorer page opens at the folder.
  auto* list = dynamic_cast<CExplorerListBox*>(window.BrowseExplorerTo(eins.c_str()));
  ASSERT_NE(list, nullptr);
  auto* page = dynamic_cast<CTabViewExplorer*>(container->GetActiveView());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetExplorerList(), list);
  EXPECT_EQ(window.GetView(CExplorerListBox::kListId), list);
  EXPECT_EQ(CJorvoMain::GetInstance()->GetActivePlaylistId(), CExplorerListBox::kListId);
  EXPECT_EQ(window.GetActiveView(), list);
  EXPECT_TRUE(SamePlace(list->GetCurrentPathText(), eins));
  // The navigator marks "Meine Laufwerke" as its chosen node.
  auto* navigator = dynamic_cast<CNavigatorTreeContainer*>(window.GetNavigatorTreeContainer());
  ASSERT_NE(navigator, nullptr);
  CNavigatorTree* tree = navigator->GetPane(0);
  CNavigatorTreeExplorerToplevelNode* drives = nullptr;
  for (COV_OVTLCViewItem* c = tree->GetChildItem(nullptr); c != nullptr && drives == nullptr;
       c = tree->GetNextSiblingItem(c))
    drives = dynamic_cast<CNavigatorTreeExplorerToplevelNode*>(c);
  ASSERT_NE(drives, nullptr);
  EXPECT_EQ(tree->GetSelectedNode(), drives->GetExplorerNode());
  ASSERT_EQ(history.GetCount(), 1);
  EXPECT_NE(std::wstring(window.GetBrowseHistoryEntry(0)).find(L"eins"), std::wstring::npos);
  ASSERT_NE(window.BrowseExplorerTo(zwei.c_str()), nullptr);
  ASSERT_EQ(history.GetCount(), 2);
  EXPECT_NE(std::wstring(window.GetBrowseHistoryEntry(1)).find(L"zwei"), std::wstring::npos);
  // The same place again is no new entry; back goes to the first one.
  window.BrowseExplorerTo(zwei.c_str());
  EXPECT_EQ(history.GetCount(), 2);
  EXPECT_EQ(page->GoBack(), 1);
  Pump();
  EXPECT_TRUE(SamePlace(list->GetCurrentPathText(), eins));

  // A file is shown selected in its folder, also when the controller asks.
  CFileInfo* song = RecordOf(zwei + L"b.mp3");
  EXPECT_TRUE(window.ShowFileInExplorer(*song));
  EXPECT_TRUE(SamePlace(list->GetCurrentPathText(), zwei));
  auto* selected = dynamic_cast<CMVJorvoItem*>(list->GetFirstSelectedItem());
  ASSERT_NE(selected, nullptr);
  ASSERT_NE(selected->CMVJorvoItem::GetFileInfo(), nullptr);
  EXPECT_EQ(selected->CMVJorvoItem::GetFileInfo()->GetItemPath().CompareNoCase((zwei + L"b.mp3").c_str()), 0);
  EXPECT_EQ(list->GetNextSelectedItem(selected), nullptr);
  song->Release();
  CFileInfo* folder = RecordOf(mapped("/eins"));
  ASSERT_NE(window.GetControllerSeam(), nullptr);
  window.GetControllerSeam()->ShowFolder(*folder);
  EXPECT_TRUE(SamePlace(list->GetCurrentPathText(), eins));
  folder->Release();

  // The other list's files go into the explorer's folder; b.mp3 is taken there.
  ASSERT_NE(window.BrowseExplorerTo(zwei.c_str()), nullptr);
  SelectedFilesList source;
  source.selection = {mapped("/quelle/b.mp3"), mapped("/quelle/c.mp3")};
  window.source = &source;
  EXPECT_TRUE(window.CopyToExplorerFolder(ServicesWindow::kSourceView, CExplorerListBox::kListId, 0));
  EXPECT_EQ(ReadAll(root + "/zwei/c.mp3"), "quelle-c");
  EXPECT_EQ(ReadAll(root + "/zwei/b.mp3"), "zwei");
  EXPECT_TRUE(std::filesystem::exists(root + "/quelle/c.mp3"));
  bool shown = false;
  for (COV_OVTLCViewItem* it = list->GetChildItem(nullptr); it != nullptr; it = list->GetNextSiblingItem(it))
    if (auto* row = dynamic_cast<CMVJorvoItem*>(it); row != nullptr && row->CMVJorvoItem::GetFileInfo() != nullptr)
      shown = shown || row->CMVJorvoItem::GetFileInfo()->GetItemPath().CompareNoCase((zwei + L"c.mp3").c_str()) == 0;
  EXPECT_TRUE(shown) << "the explorer shows the copied file";
  // Moved with the flag.
  ASSERT_NE(window.BrowseExplorerTo(eins.c_str()), nullptr);
  source.selection = {mapped("/quelle/c.mp3")};
  EXPECT_TRUE(window.CopyToExplorerFolder(ServicesWindow::kSourceView, CExplorerListBox::kListId,
                                          CRaradaDoDlg::kCopyToFolderMove));
  EXPECT_EQ(ReadAll(root + "/eins/c.mp3"), "quelle-c");
  EXPECT_FALSE(std::filesystem::exists(root + "/quelle/c.mp3"));
  EXPECT_TRUE(window.messages.empty());
  // Without the target list the user is told; without the source nothing happens.
  EXPECT_FALSE(window.CopyToExplorerFolder(ServicesWindow::kSourceView, 2961, 0));
  EXPECT_EQ(window.messages, std::vector<UINT>{62120u});
  EXPECT_FALSE(window.CopyToExplorerFolder(2999, CExplorerListBox::kListId, 0));
  EXPECT_EQ(window.messages.size(), 1u);

  // A drive's root; a drive that is not there is said so, and the explorer
  // stays on its folder.
  window.messages.clear();
  window.ExploreDrive(L'z');
  EXPECT_TRUE(SamePlace(list->GetCurrentPathText(), L"Z:\\"));
  ASSERT_NE(window.BrowseExplorerTo(eins.c_str()), nullptr);
  window.ExploreDrive(L'q');
  EXPECT_EQ(window.messages, std::vector<UINT>{12173u});
  EXPECT_TRUE(SamePlace(list->GetCurrentPathText(), eins));
  // "Alle Titel" chosen again brings the library page back.
  ASSERT_TRUE(tree->SelectAllTitles(false));
  Pump();
  EXPECT_EQ(dynamic_cast<CTabViewExplorer*>(container->GetActiveView()), nullptr);
  EXPECT_NE(dynamic_cast<CTabViewDB*>(container->GetActiveView()), nullptr);
  window.source = nullptr;
  window.DestroyWindow();
  Pump();
  RemoveContentViewProgramHost();
}
