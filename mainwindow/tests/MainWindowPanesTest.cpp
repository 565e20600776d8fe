// The panes other parts of the program make for the main window, headless
// on the default skin: without a factory the placeholder stays; with one
// the factory's window takes the layout entry, is told before the window
// goes and leaves with it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Raradado.h"
#include "config/ConfigurationManager.h"
#include "mainwindow/GUIBaseTabView.h"
#include "mainwindow/GUIPlaylist.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/JorvoGUISonvera.h"
#include "mainwindow/MainMenus.h"
#include "mainwindow/MainWindowDevices.h"
#include "mainwindow/MainWindowPanes.h"
#include "skin/controls/ToolTip.h"
#include "views/core/BFITabView.h"
#include "appgui/BrowseFileInfo.h"
#include "mainwindow/detail/PanePlaceholder.h"
#include "mainwindow/tests/JorvoMainFakes.h"
#include "mainwindow/tests/MainWindowTestApp.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "skin/controls/SkinnedControls.h"
#include "views/ContentView.h"

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

using mwtest::Pump;

CRaradaDoApp& App() { return mwtest::App("panes"); }

// What the fake panes saw, by kind.
struct PaneLog {
  CGUIBase_TabView* owner = nullptr;
  UINT id = 0;
  int makes = 0;
  int ownerDestroys = 0;
  bool windowAtOwnerDestroy = false;
  bool destroyed = false;
};
PaneLog g_logs[kMainWindowPaneKinds];
// The list a fake tab container's current page shows (0: none), by kind.
int g_pageList[kMainWindowPaneKinds] = {};

// The playlist object of a fake page's list: only who it is counts.
class PagePlaylist : public IPlaylist {
 public:
  int SetRepeatMode(int mode) override { return mode; }
  int SetShuffle(int on) override { return on; }
  int TakeNextOfOtherDeck(int) override { return 0; }
  int HasTitle(int) override { return 0; }
  int GetEntry(CPlaylistEntry&, int) override { return 0; }
  int TakeSelection(int) override { return 0; }
  int Step(int, int direction) override { return direction; }
  int OnTitleStarted(int) override { return 0; }
  int OnStopped() override { return 0; }
  int Reset() override { return 0; }
  bool IsKind(int) override { return false; }
  int GetListId() override { return 0; }
  LONG AddRef() override { return 1; }
  LONG Release() override { return 1; }
};
// The playlist of each fake tab container's page, by kind.
PagePlaylist g_pagePlaylists[kMainWindowPaneKinds];

// A content view that records where its context menu was asked for.
class RecordingView : public CContentView {
 public:
  void ShowContextMenu(int x, int y, CWnd* parent, int flags) override {
    shown.push_back({x, y, flags});
    parentSeen = parent;
  }
  struct Shown {
    int x, y, flags;
  };
  std::vector<Shown> shown;
  CWnd* parentSeen = nullptr;
};
// The first tab container's page view (null: none).
RecordingView* g_pageView = nullptr;

class FakePane : public IMainWindowPane {
 public:
  FakePane(int kind, CGUIBase_TabView& owner) : m_log(g_logs[kind]), m_kind(kind) { m_log.owner = &owner; }
  ~FakePane() override { m_log.destroyed = true; }
  CWnd* GetWnd() override { return &m_window; }
  bool Make(CWnd* parent, UINT id, const RECT& rect) override {
    ++m_log.makes;
    m_log.id = id;
    if (m_window.GetSafeHwnd() != nullptr) {
      m_window.MoveWindow(&rect, TRUE);
      return true;
    }
    return m_window.CreateEx(0, AfxRegisterWndClass(0), L"fake", WS_CHILD | WS_VISIBLE, rect.left, rect.top,
                             rect.right - rect.left, rect.bottom - rect.top, parent->GetSafeHwnd(),
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id))) != FALSE;
  }
  CContentView* GetCurrentContentView() override { return m_kind == 2 ? g_pageView : nullptr; }
  CWnd* GetListView(int listId) override {
    return listId != 0 && listId == g_pageList[m_kind] ? &m_window : nullptr;
  }
  IPlaylist* GetListPlaylist(int listId) override {
    return listId != 0 && listId == g_pageList[m_kind] ? &g_pagePlaylists[m_kind] : nullptr;
  }
  void OnOwnerDestroy() override {
    ++m_log.ownerDestroys;
    m_log.windowAtOwnerDestroy = m_window.GetSafeHwnd() != nullptr;
  }

 private:
  PaneLog& m_log;
  int m_kind;
  CWnd m_window;
};

std::unique_ptr<IMainWindowPane> MakeFakeNavigator(CGUIBase_TabView& owner) {
  return std::make_unique<FakePane>(0, owner);
}
std::unique_ptr<IMainWindowPane> MakeFakeConsole(CGUIBase_TabView& owner) {
  return std::make_unique<FakePane>(1, owner);
}
std::unique_ptr<IMainWindowPane> MakeFakeTabContainer(CGUIBase_TabView& owner) {
  return std::make_unique<FakePane>(2, owner);
}
std::unique_ptr<IMainWindowPane> MakeFakeSecondTabContainer(CGUIBase_TabView& owner) {
  return std::make_unique<FakePane>(3, owner);
}
std::unique_ptr<IMainWindowPane> MakeFakeCoverPreview(CGUIBase_TabView& owner) {
  return std::make_unique<FakePane>(4, owner);
}
std::unique_ptr<IMainWindowPane> MakeNothing(CGUIBase_TabView&) { return nullptr; }

class MainWindowPanesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    RegisterSkinnedControlsWithDesigner();
    for (PaneLog& log : g_logs) log = PaneLog{};
    for (int& list : g_pageList) list = 0;
    g_pageView = nullptr;
  }
  void TearDown() override {
    SetMainWindowPaneFactory(EMainWindowPane::NavigatorTreeContainer, nullptr);
    SetMainWindowPaneFactory(EMainWindowPane::TransportConsole, nullptr);
    SetMainWindowPaneFactory(EMainWindowPane::TabContainer, nullptr);
    SetMainWindowPaneFactory(EMainWindowPane::SecondTabContainer, nullptr);
    SetMainWindowPaneFactory(EMainWindowPane::CoverPreview, nullptr);
    Pump();
  }
  std::unique_ptr<CJorvoGUI_Sonvera> Open() {
    auto window = std::make_unique<CJorvoGUI_Sonvera>();
    EXPECT_TRUE(window->Create(CJorvoGUI_Sonvera::IDD, nullptr));
    Pump();
    return window;
  }
};

TEST_F(MainWindowPanesTest, WithoutAFactoryThePlaceholdersHoldThePanes) {
  // A factory that answers nothing counts as none.
  SetMainWindowPaneFactory(EMainWindowPane::TransportConsole, &MakeNothing);
  auto window = Open();
  ASSERT_NE(window->GetSafeHwnd(), nullptr);
  auto* navigator = dynamic_cast<mainwindow_detail::CPanePlaceholder*>(window->GetNavigatorTreeContainer());
  auto* console = dynamic_cast<mainwindow_detail::CPanePlaceholder*>(window->GetTransportConsole());
  ASSERT_NE(navigator, nullptr);
  ASSERT_NE(console, nullptr);
  EXPECT_EQ(navigator->GetCaption(), L"Navigator");
  EXPECT_EQ(console->GetCaption(), L"Player");
  EXPECT_EQ(::GetDlgCtrlID(navigator->GetSafeHwnd()), 1613);
  EXPECT_EQ(::GetParent(console->GetSafeHwnd()), window->GetTabAndConsoleContainer().GetSafeHwnd());
  window->DestroyWindow();
}

TEST_F(MainWindowPanesTest, TheFactoriesWindowsTakeTheEntriesAndAreToldBeforeTheWindowGoes) {
  EXPECT_EQ(SetMainWindowPaneFactory(EMainWindowPane::NavigatorTreeContainer, &MakeFakeNavigator), nullptr);
  SetMainWindowPaneFactory(EMainWindowPane::TransportConsole, &MakeFakeConsole);
  SetMainWindowPaneFactory(EMainWindowPane::TabContainer, &MakeFakeTabContainer);
  SetMainWindowPaneFactory(EMainWindowPane::SecondTabContainer, &MakeFakeSecondTabContainer);
  SetMainWindowPaneFactory(EMainWindowPane::CoverPreview, &MakeFakeCoverPreview);
  EXPECT_EQ(GetMainWindowPaneFactory(EMainWindowPane::TransportConsole), &MakeFakeConsole);
  {
    auto window = Open();
    ASSERT_NE(window->GetSafeHwnd(), nullptr);
    for (const PaneLog& log : g_logs) EXPECT_EQ(log.owner, window.get());
    EXPECT_EQ(g_logs[0].id, 1613u);
    EXPECT_EQ(g_logs[1].id, 1616u);
    EXPECT_EQ(g_logs[2].id, 1617u);
    EXPECT_EQ(g_logs[3].id, 1621u);
    // The cover preview below the tree container in the cover splitter.
    EXPECT_EQ(g_logs[4].id, 1618u);
    EXPECT_EQ(::GetParent(window->GetCoverPreview()->GetSafeHwnd()), window->GetCoverSplitter().GetSafeHwnd());
    // The two tab containers are the second splitter's panes.
    CWnd* secondTabs = window->GetSecondTabContainer();
    ASSERT_NE(secondTabs->GetSafeHwnd(), nullptr);
    EXPECT_EQ(dynamic_cast<mainwindow_detail::CPanePlaceholder*>(secondTabs), nullptr);
    EXPECT_EQ(::GetDlgCtrlID(secondTabs->GetSafeHwnd()), 1621);
    EXPECT_EQ(::GetParent(secondTabs->GetSafeHwnd()), window->GetSecondSplitter().GetSafeHwnd());
    // The tab container is the factory's window (the concrete window puts
    // it into its second splitter).
    CWnd* tabs = window->GetTabContainer();
    ASSERT_NE(tabs->GetSafeHwnd(), nullptr);
    EXPECT_EQ(::GetDlgCtrlID(tabs->GetSafeHwnd()), 1617);
    CWnd* navigator = window->GetNavigatorTreeContainer();
    CWnd* console = window->GetTransportConsole();
    EXPECT_EQ(dynamic_cast<mainwindow_detail::CPanePlaceholder*>(navigator), nullptr);
    EXPECT_EQ(dynamic_cast<mainwindow_detail::CPanePlaceholder*>(console), nullptr);
    ASSERT_NE(navigator->GetSafeHwnd(), nullptr);
    ASSERT_NE(console->GetSafeHwnd(), nullptr);
    // The layout entries: the tree container in the cover splitter, the
    // console in the content container; the named look-up answers the pane.
    EXPECT_EQ(::GetParent(navigator->GetSafeHwnd()), window->GetCoverSplitter().GetSafeHwnd());
    EXPECT_EQ(::GetParent(console->GetSafeHwnd()), window->GetTabAndConsoleContainer().GetSafeHwnd());
    EXPECT_EQ(window->GetNamedControl(L"IDD_NAVIGATORTREE_CONTAINER"), navigator);
    EXPECT_EQ(window->GetNavigatorPane()->GetWnd(), navigator);
    window->DestroyWindow();
    for (const PaneLog& log : g_logs) {
      EXPECT_EQ(log.ownerDestroys, 1);
      EXPECT_TRUE(log.windowAtOwnerDestroy);
      EXPECT_FALSE(log.destroyed);
    }
    EXPECT_EQ(navigator->GetSafeHwnd(), nullptr);
    EXPECT_EQ(console->GetSafeHwnd(), nullptr);
  }
  for (const PaneLog& log : g_logs) EXPECT_TRUE(log.destroyed);
}

TEST_F(MainWindowPanesTest, TheConsolesSplitterCommandTogglesTheNavigatorHalf) {
  auto window = Open();
  COvSplitter& main = window->GetMainSplitter();
  ASSERT_NE(main.GetSafeHwnd(), nullptr);
  const int before = main.GetHiddenPane();
  window->RunTransportCommand(6974);
  EXPECT_EQ(main.GetHiddenPane(), before == -1 ? 0 : -1);
  window->RunTransportCommand(6974);
  EXPECT_EQ(main.GetHiddenPane(), before);
  // Through the window's messages as the console's relay posts them.
  window->PostMessage(WM_COMMAND, MAKEWPARAM(6974, 0x1800), 0);
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (!window->PreTranslateMessage(&m)) {
      ::TranslateMessage(&m);
      ::DispatchMessageW(&m);
    }
  }
  EXPECT_EQ(main.GetHiddenPane(), before == -1 ? 0 : -1);
  window->DestroyWindow();
}

// The dialogs of this thread seen by a timer while a modal loop runs:
// their captions and owners; each one is cancelled.
struct SeenDialog {
  std::wstring caption;
  HWND owner = nullptr;
};
std::vector<SeenDialog> g_seenDialogs;
HWND g_mainWindow = nullptr;  // not one of them
void CALLBACK CancelShownDialogs(HWND, UINT, UINT_PTR, DWORD) {
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM) -> BOOL {
        wchar_t caption[128] = {};
        ::GetWindowTextW(window, caption, 128);
        if (window != g_mainWindow && ::IsWindowVisible(window) && ::GetDlgItem(window, IDCANCEL) != nullptr) {
          g_seenDialogs.push_back(SeenDialog{caption, ::GetWindow(window, GW_OWNER)});
          ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        }
        return TRUE;
      },
      0);
}

TEST_F(MainWindowPanesTest, TheConsolesTimerButtonOpensTheSleepTimersConfiguration) {
  auto window = Open();
  g_seenDialogs.clear();
  g_mainWindow = window->GetSafeHwnd();
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 200, &CancelShownDialogs);
  // As the console's relay posts the button's command.
  window->PostMessage(WM_COMMAND, MAKEWPARAM(2317, 0x1800), 0);
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (!window->PreTranslateMessage(&m)) {
      ::TranslateMessage(&m);
      ::DispatchMessageW(&m);
    }
  }
  ::KillTimer(nullptr, timer);
  ASSERT_EQ(g_seenDialogs.size(), 1u);
  EXPECT_EQ(g_seenDialogs[0].caption, L"Automatisches Herunterfahren des PC");
  EXPECT_EQ(g_seenDialogs[0].owner, window->GetSafeHwnd());
  window->DestroyWindow();
}

TEST_F(MainWindowPanesTest, TheWindowMenuKeepsTheExplorerAndPlaylistEntriesOfTheShownLists) {
  SetMainWindowPaneFactory(EMainWindowPane::TabContainer, &MakeFakeTabContainer);
  SetMainWindowPaneFactory(EMainWindowPane::SecondTabContainer, &MakeFakeSecondTabContainer);
  auto window = Open();
  ASSERT_NE(window->GetSafeHwnd(), nullptr);
  auto present = [](COV_Menu& menu, UINT id) { return menu.GetMenuState(id, MF_BYCOMMAND) != 0xFFFFFFFFu; };
  struct Case {
    int first, second;  // the lists the two containers' pages show
    bool explorer, playlist;
  };
  const Case cases[] = {
      {0, 0, false, false},       {2950, 0, true, false},    {0, 2951, false, true},
      {2950, 2951, true, true},   {2951, 2950, true, true},  {2960, 2962, false, false},
      {0, 2950, true, false},
  };
  for (const Case& c : cases) {
    g_pageList[2] = c.first;
    g_pageList[3] = c.second;
    COV_Menu view(nullptr, 1);
    window->FillMenu(nullptr, 5327, &view, nullptr);
    EXPECT_EQ(present(view, 34221), c.explorer) << c.first << " " << c.second;
    EXPECT_EQ(present(view, 34220), c.playlist) << c.first << " " << c.second;
    // The other entries of the view rules are as before.
    EXPECT_TRUE(present(view, 32818));
    EXPECT_FALSE(present(view, 34224));
  }
  // A hidden second container shows no list: its playlist entry goes.
  g_pageList[2] = 0;
  g_pageList[3] = 2951;
  window->TogglePane(0);
  COV_Menu hidden(nullptr, 1);
  window->FillMenu(nullptr, 5327, &hidden, nullptr);
  EXPECT_FALSE(present(hidden, 34220));
  window->TogglePane(0);
  window->DestroyWindow();
}

// The player as the console's Play meets it: the transport command and the
// start of a list's chosen title.
class TransportPlayback : public jorvo_test::FakePlayback {
 public:
  std::vector<std::pair<int, int>> transports;  // command, deck
  std::vector<std::pair<IPlaylist*, int>> chosen;
  bool chosenPlays = true;
  bool RunTransport(int command, int deck) override {
    transports.push_back({command, deck});
    return true;
  }
  // The list becomes the player's (no player playlist of the controller's).
  bool PlayFocusedTitle(IPlaylist* list, int deck) override {
    chosen.push_back({list, deck});
    attached.push_back(nullptr);
    return chosenPlays;
  }
};

// The console's Play (Space runs the same command): from stopped decks the
// title chosen in the active list plays through that list's playlist (of
// the first tab container's page, else the second's); a sounding or
// paused deck, a list no page shows, or a list without a chosen title
// leave it to the player's transport, the player keeping its playlist.
TEST_F(MainWindowPanesTest, PlayFromStoppedDecksPlaysTheTitleChosenInTheActiveList) {
  SetMainWindowPaneFactory(EMainWindowPane::TabContainer, &MakeFakeTabContainer);
  SetMainWindowPaneFactory(EMainWindowPane::SecondTabContainer, &MakeFakeSecondTabContainer);
  CJorvoMain* main = CJorvoMain::GetInstance();
  const int activeBefore = main->GetActivePlaylistId();
  struct Case {
    const char* name;
    int activeList;
    int deck0State, deck1State;
    bool chosenPlays;
    int chosenFrom;  // the pane kind whose page's playlist plays; -1 none
    bool transport;
  };
  const Case cases[] = {
      {"library list, stopped", 2972, 0, 0, true, 2, false},
      {"playlist pane's list, stopped", 2951, 0, 0, true, 3, false},
      {"no title chosen", 2972, 0, 0, false, 2, true},
      {"a deck sounds", 2972, 1, 0, true, -1, true},
      {"the other deck is paused", 2972, 0, 3, true, -1, true},
      {"no page shows the list", 2950, 0, 0, true, -1, true},
  };
  for (const Case& c : cases) {
    TransportPlayback playback;
    playback.activeDeck = 1;
    playback.decks[0].playState = c.deck0State;
    playback.decks[1].playState = c.deck1State;
    playback.chosenPlays = c.chosenPlays;
    g_pageList[2] = 2972;
    g_pageList[3] = 2951;
    auto window = Open();
    ASSERT_NE(window->GetSafeHwnd(), nullptr);
    main->ConnectPlayback(&playback);
    ISetupPlaylist* before = playback.GetPlayerPlaylist();
    main->SetActivePlaylistId(c.activeList);
    window->RunTransportCommand(6186);
    if (c.chosenFrom < 0) {
      EXPECT_TRUE(playback.chosen.empty()) << c.name;
    } else {
      EXPECT_EQ(playback.chosen.size(), 1u) << c.name;
      if (!playback.chosen.empty()) {
        EXPECT_EQ(playback.chosen[0].first, &g_pagePlaylists[c.chosenFrom]) << c.name;
        EXPECT_EQ(playback.chosen[0].second, 1) << c.name;
      }
    }
    if (c.transport)
      EXPECT_EQ(playback.transports, (std::vector<std::pair<int, int>>{{6186, 1}})) << c.name;
    else
      EXPECT_TRUE(playback.transports.empty()) << c.name;
    EXPECT_EQ(playback.GetPlayerPlaylist(), c.chosenFrom >= 0 && c.chosenPlays ? nullptr : before) << c.name;
    window->DestroyWindow();
    Pump();
    main->ConnectPlayback(nullptr);
  }
  main->SetActivePlaylistId(activeBefore);
}

TEST_F(MainWindowPanesTest, TheWebradioButtonWithoutAStationListShowsThePagesContextMenu) {
  SetMainWindowPaneFactory(EMainWindowPane::TabContainer, &MakeFakeTabContainer);
  auto window = Open();
  ASSERT_NE(window->GetSafeHwnd(), nullptr);
  // No content view: the command is taken and nothing opens.
  EXPECT_TRUE(window->OpenCommandMenu(CMainMenus::kCmdWebradioMenu, nullptr));
  RecordingView view;
  g_pageView = &view;
  EXPECT_TRUE(window->OpenCommandMenu(CMainMenus::kCmdWebradioMenu, nullptr));
  ASSERT_EQ(view.shown.size(), 1u);
  // Below the window (no button handed in), in screen coordinates.
  RECT r{};
  window->GetWindowRect(&r);
  EXPECT_EQ(view.shown[0].x, r.left);
  EXPECT_EQ(view.shown[0].y, r.bottom);
  EXPECT_EQ(view.parentSeen, window.get());
  // Below a button of the window when it sent the command.
  CWnd button;
  ASSERT_TRUE(button.CreateEx(0, AfxRegisterWndClass(0), L"radio", WS_CHILD | WS_VISIBLE, 20, 30, 50, 16,
                              window->GetSafeHwnd(), nullptr));
  RECT b{};
  button.GetWindowRect(&b);
  EXPECT_TRUE(window->OpenCommandMenu(CMainMenus::kCmdWebradioMenu, button.GetSafeHwnd()));
  ASSERT_EQ(view.shown.size(), 2u);
  EXPECT_EQ(view.shown[1].x, b.left);
  EXPECT_EQ(view.shown[1].y, b.bottom);
  g_pageView = nullptr;
  button.DestroyWindow();
  window->DestroyWindow();
}

// A navigator pane with a device section at a fixed place and history
// answers by tree; a tab container pane that brings back any entry. Each
// records what the window asked, in order.
std::vector<std::wstring> g_asked;
bool g_takes[2] = {false, false};
int g_deviceCount = 1;  // the portable-device manager's count the fake navigator answers

class DeviceNavigatorPane : public FakePane {
 public:
  using FakePane::FakePane;
  bool SelectDriveNode(const wchar_t* root) override {
    g_asked.push_back(std::wstring(L"select ") + root);
    return true;
  }
  bool GetDeviceSectionRect(RECT* screen, CWnd** tree) override {
    *screen = RECT{100, 300, 260, 318};
    *tree = GetWnd();
    return true;
  }
  bool HasPlayerNodeOfDrive(int drive) override {
    g_asked.push_back(L"player " + std::to_wstring(drive));
    return drive == 5 || drive == -1;
  }
  bool SetNoDeviceMark(bool set) override {
    g_asked.push_back(set ? L"mark 1" : L"mark 0");
    return true;
  }
  void UpdateDeviceEntries() override { g_asked.push_back(L"update"); }
  int RefreshPortableDevices() override {
    g_asked.push_back(L"count");
    return g_deviceCount;
  }
  bool TakeHistoryItem(int tree, CBrowseFileInfo*) override {
    g_asked.push_back(L"take " + std::to_wstring(tree));
    return g_takes[tree];
  }
};
class HistoryTabsPane : public FakePane {
 public:
  HistoryTabsPane(int kind, CGUIBase_TabView& owner) : FakePane(kind, owner), m_kind(kind) {}
  bool BrowseTo(CBrowseFileInfo*) override {
    g_asked.push_back(L"browse " + std::to_wstring(m_kind));
    return true;
  }

 private:
  int m_kind;
};
// A tab page's entry of no page.
class PageEntry : public CBFITabView {
 public:
  PageEntry() : CBFITabView(nullptr) {}
  int GetKind() const override { return 1; }
  OvOSAL::OvString GetDisplayName() const override { return OvOSAL::OvString(L"Seite"); }
  void SetDisplayName(const wchar_t*) override {}
};
std::unique_ptr<IMainWindowPane> MakeDeviceNavigator(CGUIBase_TabView& owner) {
  return std::make_unique<DeviceNavigatorPane>(0, owner);
}
std::unique_ptr<IMainWindowPane> MakeHistoryTabs(CGUIBase_TabView& owner) {
  return std::make_unique<HistoryTabsPane>(2, owner);
}
std::unique_ptr<IMainWindowPane> MakeHistorySecondTabs(CGUIBase_TabView& owner) {
  return std::make_unique<HistoryTabsPane>(3, owner);
}

// The drive handling's audio-CD and player events reach the navigator's
// pane: the drive's node, the manager's count before the tip, the player's
// node looked for before the section follows the manager; tips only for
// removable drives and known players, and only while the window and its
// navigator half show.
TEST_F(MainWindowPanesTest, DeviceEventsGoThroughTheNavigatorsPane) {
  SetMainWindowPaneFactory(EMainWindowPane::NavigatorTreeContainer, &MakeDeviceNavigator);
  CMainWindowDeviceServices& services = MainWindowDeviceServices();
  services.driveType = [](int drive) -> UINT { return drive == 5 ? 2u : 3u; };
  auto window = Open();
  ASSERT_NE(window->GetSafeHwnd(), nullptr);
  window->ShowWindow(SW_SHOW);
  Pump();
  ASSERT_TRUE(window->IsWindowVisible());
  // An earlier window may have kept its navigator half hidden.
  window->GetMainSplitter().SetHiddenPane(-1);
  g_asked.clear();
  for (IListenerAudioCD* l : CListenerAccu<IListenerAudioCD>::CGuardedWalk(window->AudioCDListeners())) l->OnAudioCD(4);
  for (IListenerAudioCD* l : CListenerAccu<IListenerAudioCD>::CGuardedWalk(window->AudioCDListeners())) l->OnAudioCD(26);
  EXPECT_EQ(g_asked, (std::vector<std::wstring>{L"select E:\\"}));

  // With no player known before the event the section gets its no-device
  // mark (on an arrival only then; a removal sets it to that answer).
  struct Case {
    int drive;
    int removed;
    int count;
    std::vector<std::wstring> asked;
    bool tip;
  } cases[] = {
      {5, 0, 1, {L"count"}, true},                                      // a stick: removable
      {5, 0, 0, {L"count", L"mark 1"}, true},                           // the first one
      {3, 0, 1, {L"count"}, false},                                     // a fixed drive
      {3, 0, 0, {L"count"}, false},                                     // nor when it is the first
      {-1, 0, 1, {L"count"}, true},                                     // a player without a drive letter
      {-1, 0, 0, {L"count", L"mark 1"}, true},
      {5, 1, 1, {L"count", L"mark 0", L"player 5", L"update"}, true},   // the stick goes
      {5, 1, 0, {L"count", L"mark 1", L"player 5", L"update"}, true},   // the last one goes
      {7, 1, 1, {L"count", L"mark 0", L"player 7", L"update"}, false},  // no player there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.drive << "/" << c.removed << "/" << c.count);
    g_asked.clear();
    g_deviceCount = c.count;
    const HWND before = window->GetDeviceTip() != nullptr ? window->GetDeviceTip()->GetSafeHwnd() : nullptr;
    window->NotifyPortableListeners(c.drive, c.removed);
    EXPECT_EQ(g_asked, c.asked);
    const HWND after = window->GetDeviceTip() != nullptr ? window->GetDeviceTip()->GetSafeHwnd() : nullptr;
    EXPECT_EQ(after != nullptr && after != before, c.tip);
  }
  g_deviceCount = 1;
  window->GetMainSplitter().SetHiddenPane(0);
  EXPECT_FALSE(window->ShowDeviceArrivedTip(5, L"", 1));
  window->GetMainSplitter().SetHiddenPane(-1);
  window->ShowWindow(SW_HIDE);
  EXPECT_FALSE(window->ShowDeviceArrivedTip(5, L"", 1));
  window->DestroyWindow();
  Pump();
  // The window left the lists with its window.
  g_asked.clear();
  for (IListenerPortable* l : CListenerAccu<IListenerPortable>::CGuardedWalk(MainWindowPortableListeners()))
    l->OnPortableChanged(5, L"", 0);
  EXPECT_TRUE(g_asked.empty());
  ResetMainWindowDeviceServices();
}

// A history entry: tree 1 first (then the second tab container), else
// tree 0 and the first tab container; an entry no tree takes is not
// restored.
TEST_F(MainWindowPanesTest, HistoryEntriesGoToTheTabContainerOfTheTreeThatTakesThem) {
  SetMainWindowPaneFactory(EMainWindowPane::NavigatorTreeContainer, &MakeDeviceNavigator);
  SetMainWindowPaneFactory(EMainWindowPane::TabContainer, &MakeHistoryTabs);
  SetMainWindowPaneFactory(EMainWindowPane::SecondTabContainer, &MakeHistorySecondTabs);
  auto window = Open();
  ASSERT_NE(window->GetSafeHwnd(), nullptr);
  EXPECT_EQ(window->GetHistory(), &window->GetBrowseHistory());
  auto* entry = new PageEntry;
  struct Case {
    bool takes0, takes1;
    std::vector<std::wstring> asked;
    bool restored;
  } cases[] = {
      {false, true, {L"take 1", L"browse 3"}, true},
      {true, false, {L"take 1", L"take 0", L"browse 2"}, true},
      {false, false, {L"take 1", L"take 0"}, false},
  };
  for (const Case& c : cases) {
    g_takes[0] = c.takes0;
    g_takes[1] = c.takes1;
    g_asked.clear();
    EXPECT_EQ(window->RestoreHistoryItem(entry), c.restored);
    EXPECT_EQ(g_asked, c.asked);
  }
  // Not an entry of a tab page: nobody is asked.
  CBFISimple plain(0, L"C:\\Musik");
  g_asked.clear();
  window->Browse(&plain);
  EXPECT_TRUE(g_asked.empty());
  entry->Release();
  g_takes[0] = g_takes[1] = false;
  window->DestroyWindow();
}

}  // namespace
