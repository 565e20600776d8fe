// The online page under the headless window layer: the address box and its
// history, the offline page laid out by the build (and its language
// variant), completed pages in the browse history and as the browser
// status's current page, frames, the download progress from another
// thread, the link list's height, the buttons, keys and menu with their
// counters, and what the browser pane does with links (web addresses to the
// desktop's opener as one argument, nothing else followed).
#include "navigation/tabs/TabViewOnline.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "appgui/BrowseHistoryList.h"
#include "config/CRMCounterTable.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/ProgramPath.h"
#include "config/RegistrySettings.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "foundation/ThreadSynchronizer.h"
#include "navigation/tabs/TabViewInterfaces.h"
#include "platform/mfc/AfxWin.h"
#include "platform/mfc/Menu.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/user/Messages.h"
#include "skin/drawing/UILanguage.h"

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};
TestApp g_app;

bool g_connected = true;
bool Connected() { return g_connected; }

class Owner : public IBrowseHistoryListener {
 public:
  void Browse(CBrowseFileInfo*) override {}
  CBrowseHistoryList* GetHistory() override { return &history; }
  CBrowseHistoryList history;
};

class PageListener : public ITabView {
 public:
  void OnSplitterCheckClicked(bool) override {}
  void OnListActivated(CJorvoBaseListbox* list, IPlaylist* playlist) override {
    activated.emplace_back(list, playlist);
  }
  void OnTouchViewRequested(int, int) override {}
  std::vector<std::pair<CJorvoBaseListbox*, IPlaylist*>> activated;
};

std::wstring WindowText(CWnd& window) {
  CString text;
  window.GetWindowText(text);
  return static_cast<LPCWSTR>(text);
}

std::vector<std::wstring> g_menuItems;
UINT g_menuChoice = 0;
UINT RecordMenu(CMenu& menu, CWnd*, int, int) {
  g_menuItems.clear();
  for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
    CString text;
    menu.GetMenuString(i, text, MF_BYPOSITION);
    g_menuItems.emplace_back(std::to_wstring(menu.GetMenuItemID(static_cast<int>(i))) + L":" +
                             static_cast<LPCWSTR>(text));
  }
  return g_menuChoice;
}

std::vector<std::wstring> g_opened;
void RecordOpen(const wchar_t* url) { g_opened.emplace_back(url); }

CWebBrowserLink Link(const wchar_t* url) {
  CWebBrowserLink link;
  link.SetURL(url);
  link.SetGuid(CGuid::Create());
  return link;
}

class TabViewOnlineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    calls = new COvAPCManagerGUIThread();
    calls->AddRef();
    ASSERT_TRUE(calls->CreateMessageWindow());
    SetGuiCallManager(calls);
    g_connected = true;
    CTabViewOnline::InternetConnectionTest() = &Connected;
    CTabViewOnline::ContextMenuRunner() = &RecordMenu;
    g_opened.clear();
    oldOpener = CWebBrowserDlg::SetLinkOpener(&RecordOpen);
    ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"frame", WS_POPUP | WS_VISIBLE, 0, 0, 900, 700, nullptr,
                               nullptr));
    page = std::make_unique<CTabViewOnline>(&owner, &frame);
    ASSERT_TRUE(page->CreatePage(&frame));
    page->MoveWindow(0, 0, 900, 700);
    page->ShowWindow(SW_SHOW);
    page->AddListener(&listener);
    Pump();
  }
  void TearDown() override {
    if (page) {
      page->RemoveListener(&listener);
      if (page->GetSafeHwnd() != nullptr) page->DestroyWindow();
      page.reset();
    }
    if (frame.GetSafeHwnd() != nullptr) frame.DestroyWindow();
    CWebBrowserDlg::SetLinkOpener(oldOpener);
    CTabViewOnline::InternetConnectionTest() = nullptr;
    Pump();
    SetGuiCallManager(nullptr);
    calls->Shutdown();
    calls->Release();
  }
  static void Pump() {
    MSG msg;
    for (int round = 0; round < 3; ++round)
      while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
      }
  }
  // The page's address history, newest first.
  std::vector<std::wstring> History() { return page->GetUrlHistory(); }
  CProgressManager::CProgressElement* Progress() {
    return dynamic_cast<CProgressManager::CProgressElement*>(page->GetProgressElement());
  }

  COvAPCManagerGUIThread* calls = nullptr;
  CWebBrowserDlg::LinkOpener oldOpener = nullptr;
  CWnd frame;
  Owner owner;
  PageListener listener;
  std::unique_ptr<CTabViewOnline> page;
};

std::wstring ProgramFolder() { return static_cast<const wchar_t*>(GetFilePathInProgramFolder(L"")); }

}  // namespace

TEST_F(TabViewOnlineTest, TheAddressHistoryKeepsFiftyEntriesNewestFirstEachOnce) {
  page->Navigate(L"https://a.example/");
  page->Navigate(L"https://b.example/");
  page->Navigate(L"https://a.example/");
  EXPECT_EQ(History(), (std::vector<std::wstring>{L"https://a.example/", L"https://b.example/"}));
  EXPECT_EQ(WindowText(page->GetUrlBox()), L"https://a.example/");
  // A case difference makes another entry.
  page->Navigate(L"https://A.example/");
  EXPECT_EQ(History().size(), 3u);
  EXPECT_EQ(History()[0], L"https://A.example/");

  for (int i = 0; i < 60; ++i) page->Navigate((L"https://site" + std::to_wstring(i) + L".example/").c_str());
  const auto history = History();
  ASSERT_EQ(history.size(), 50u);
  EXPECT_EQ(history.front(), L"https://site59.example/");
  EXPECT_EQ(history.back(), L"https://site10.example/");
}

TEST_F(TabViewOnlineTest, AnEmptyAddressShowsTheEmptyPage) {
  page->Navigate(L"");
  EXPECT_EQ(History().front(), L"about:blank");
  EXPECT_EQ(std::wstring(page->GetBrowserDlg().GetLocationURL()), L"about:blank");
  Pump();
  EXPECT_TRUE(page->GetBrowserDlg().GetView().GetPage().runs.empty());
}

TEST_F(TabViewOnlineTest, OfflineEveryAddressShowsTheLaidOutOfflinePage) {
  g_connected = false;
  const std::wstring offline = ProgramFolder() + L"Offline\\NoConnection.html";
  for (const wchar_t* address : {L"https://www.example.org/musik", L"about:blank", L""}) {
    SCOPED_TRACE(sonvera::win32::WideToUtf8(address));
    page->Navigate(address);
    EXPECT_EQ(WindowText(page->GetStatusLine()), L"Keine Verbindung zum Internet.");
    EXPECT_EQ(History().front(), offline);
    Pump();
    // The page itself is the file the build laid out beside the program.
    EXPECT_EQ(page->GetBrowserDlg().GetView().GetPage().title, L"Keine Verbindung zum Internet");
    EXPECT_FALSE(page->GetBrowserDlg().GetView().GetPage().runs.empty());
    // Still offline after the load; the box shows the offline page's path.
    EXPECT_EQ(WindowText(page->GetStatusLine()), L"Keine Verbindung zum Internet.");
    EXPECT_EQ(WindowText(page->GetUrlBox()), offline);
    // The requested address is kept for when the connection is back.
    EXPECT_EQ(std::wstring(page->GetBrowserDlg().GetRememberedUrl()), *address != 0 ? address : L"about:blank");
  }
  // The offline page is no history entry and no current page.
  EXPECT_EQ(History().size(), 1u);
  EXPECT_EQ(owner.history.GetCount(), 0);
  EXPECT_EQ(std::wstring(CWebBrowserStatus::GetInstance()->GetCurrentPage().GetURL()).find(L"NoConnection"),
            std::wstring::npos);
  std::string host;
  ASSERT_TRUE(sonvera::win32::MapToHostPath(offline, sonvera::win32::MapPurpose::Existing, host));
}

TEST_F(TabViewOnlineTest, TheOfflinePageOfTheInterfaceLanguage) {
  const std::wstring before = GetUILanguage();
  SetUILanguage(L"en_GB");
  g_connected = false;
  page->Navigate(L"https://www.example.org/");
  Pump();
  SetUILanguage(before);
  EXPECT_EQ(History().front(), ProgramFolder() + L"Offline\\NoConnection_en.html");
  EXPECT_EQ(page->GetBrowserDlg().GetView().GetPage().title, L"No connection to the internet");
}

TEST_F(TabViewOnlineTest, ACompletedPageIsRecordedOnceAndBecomesTheCurrentPage) {
  page->Navigate(L"https://musik.example/charts");
  // While it loads, a progress element names it and the indicator runs.
  ASSERT_NE(Progress(), nullptr);
  EXPECT_EQ(std::wstring(Progress()->GetText()), L"Lade Seite \"https://musik.example/charts\"");
  EXPECT_TRUE(page->GetActivityIndicator().IsWindowVisible());
  Pump();
  // The pane shows no web page: its notice names the address as its title.
  EXPECT_EQ(WindowText(page->GetStatusLine()), L"https://musik.example/charts");
  EXPECT_EQ(WindowText(page->GetUrlBox()), L"https://musik.example/charts");
  ASSERT_EQ(owner.history.GetCount(), 1);
  EXPECT_EQ(std::wstring(page->GetCurrentUrl()), L"https://musik.example/charts");
  EXPECT_EQ(std::wstring(CWebBrowserStatus::GetInstance()->GetCurrentPage().GetURL()), L"https://musik.example/charts");
  // The same page again adds nothing; another one does.
  page->Navigate(L"https://musik.example/charts");
  Pump();
  EXPECT_EQ(owner.history.GetCount(), 1);
  page->Navigate(L"https://musik.example/neu");
  Pump();
  EXPECT_EQ(owner.history.GetCount(), 2);
  // The progress element of the load is gone with its completion.
  EXPECT_EQ(page->GetProgressElement(), nullptr);
  EXPECT_FALSE(page->GetActivityIndicator().IsWindowVisible());
}

TEST_F(TabViewOnlineTest, TheBrowseEntryNamesThePageAndItsAddress) {
  CBFITabViewOnline entry(page.get(), L"https://x.example/");
  CBFITabViewOnline same(page.get(), L"HTTPS://X.EXAMPLE/");
  CBFITabViewOnline other(page.get(), L"https://y.example/");
  CBFITabViewOnline orphan(nullptr, L"https://x.example/");
  EXPECT_EQ(entry.GetKind(), 32627);
  EXPECT_EQ(orphan.GetKind(), 0);
  EXPECT_TRUE(entry.IsSameAs(&same));
  EXPECT_FALSE(entry.IsSameAs(&other));
  EXPECT_FALSE(entry.IsSameAs(&orphan));
  // Restoring it shows its address.
  page->RestoreBrowseInfo(&other);
  EXPECT_EQ(std::wstring(page->GetBrowserDlg().GetLocationURL()), L"https://y.example/");
}

TEST_F(TabViewOnlineTest, FramesSetTheStatusAndCurrentPageButOnlyTheTopDocumentTheBoxAndHistory) {
  page->DocumentComplete(L"https://top.example/", L"", L"Oben");
  page->DocumentComplete(L"https://frame.example/", L"links", L"Rahmen");
  EXPECT_EQ(WindowText(page->GetStatusLine()), L"Rahmen");
  EXPECT_EQ(std::wstring(CWebBrowserStatus::GetInstance()->GetCurrentPage().GetURL()), L"https://frame.example/");
  EXPECT_EQ(WindowText(page->GetUrlBox()), L"https://top.example/");
  EXPECT_EQ(owner.history.GetCount(), 1);
  // The reload and offline pages never enter the history.
  page->DocumentComplete(L"https://top.example/lirumPlayerReload.html", L"", L"");
  EXPECT_EQ(owner.history.GetCount(), 1);
  // Offline the status line keeps saying so after a load.
  g_connected = false;
  page->DocumentComplete(L"https://top.example/b", L"", L"Titel");
  EXPECT_EQ(WindowText(page->GetStatusLine()), L"Keine Verbindung zum Internet.");
}

TEST_F(TabViewOnlineTest, DownloadsFromAnotherThreadSumTheirProgressAndEndAtOneHundred) {
  const CWebBrowserLink first = Link(L"https://dl.example/1.mp3");
  const CWebBrowserLink second = Link(L"https://dl.example/2.mp3");
  IWebBrowserStatus* status = page.get();
  std::thread([&] {
    status->OnDownloadAdded(first);
    status->OnDownloadAdded(second);
  }).join();
  Pump();
  EXPECT_EQ(page->GetDownloadCount(), 2u);
  std::thread([&] { status->OnDownloadProgress(first, 500, 1000); }).join();
  Pump();
  std::thread([&] { status->OnDownloadProgress(second, 1500, 3000); }).join();
  Pump();
  ASSERT_NE(Progress(), nullptr);
  EXPECT_EQ(std::wstring(Progress()->GetText()), L"Download: 50.00% 2 Datei(en)");
  EXPECT_FLOAT_EQ(Progress()->GetPercent(), 50.0f);
  // While one progress task waits, the next event is dropped.
  std::thread([&] {
    status->OnDownloadProgress(first, 1000, 1000);
    status->OnDownloadProgress(second, 3000, 3000);
  }).join();
  Pump();
  EXPECT_EQ(std::wstring(Progress()->GetText()), L"Download: 62.50% 2 Datei(en)");
  // A link that is not being downloaded changes nothing.
  std::thread([&] { status->OnDownloadProgress(Link(L"https://dl.example/3.mp3"), 7, 7); }).join();
  Pump();
  EXPECT_EQ(std::wstring(Progress()->GetText()), L"Download: 62.50% 2 Datei(en)");

  IProgressElement* element = page->GetProgressElement();
  element->AddRef();
  std::thread([&] { status->OnDownloadFinished(first); }).join();
  Pump();
  EXPECT_EQ(page->GetDownloadCount(), 1u);
  EXPECT_NE(page->GetProgressElement(), nullptr);
  std::thread([&] { status->OnDownloadFinished(second); }).join();
  Pump();
  EXPECT_EQ(page->GetDownloadCount(), 0u);
  EXPECT_EQ(page->GetProgressElement(), nullptr);
  EXPECT_FLOAT_EQ(dynamic_cast<CProgressManager::CProgressElement*>(element)->GetPercent(), 100.0f);
  element->Release();
}

TEST_F(TabViewOnlineTest, DownloadsWithoutTotalsShowZeroPercent) {
  IWebBrowserStatus* status = page.get();
  const CWebBrowserLink big = Link(L"https://dl.example/big.iso");
  status->OnDownloadAdded(big);
  Pump();
  // Counts past 32 bits are held at the largest value, never negative.
  status->OnDownloadProgress(big, 0, 0);
  Pump();
  ASSERT_NE(Progress(), nullptr);
  EXPECT_EQ(std::wstring(Progress()->GetText()), L"Download: 0.00% 1 Datei(en)");
  status->OnDownloadProgress(big, 1ull << 40, 1ull << 41);
  Pump();
  EXPECT_GE(Progress()->GetPercent(), 0.0f);
  EXPECT_LE(Progress()->GetPercent(), 100.0f);
}

TEST_F(TabViewOnlineTest, CollapsingTheLinkListAndExpandingItAgainRestoresItsHeight) {
  COvSplitter& splitter = page->GetSplitter();
  const int minimum = splitter.GetMinSize(true);
  // It starts collapsed.
  EXPECT_EQ(splitter.GetPaneSize(true), minimum);
  page->GetLinkListDlg().SetExpanded(true);
  EXPECT_TRUE(page->IsLinkListExpanded());
  EXPECT_EQ(splitter.GetPaneSize(true), 160);
  splitter.SetSplitPos(true, 230);
  ASSERT_EQ(splitter.GetPaneSize(true), 230);
  page->GetLinkListDlg().SetExpanded(false);
  EXPECT_EQ(splitter.GetPaneSize(true), minimum);
  EXPECT_EQ(page->GetRememberedLinkListHeight(), 230u);
  page->GetLinkListDlg().SetExpanded(true);
  EXPECT_EQ(splitter.GetPaneSize(true), 230);
  // Hiding the side pane hides the list; showing it brings it back.
  EXPECT_EQ(page->IsSidePaneShown(), 1);
  page->ShowSidePane(0);
  EXPECT_EQ(page->IsSidePaneShown(), 0);
  page->ShowSidePane(1);
  EXPECT_EQ(page->IsSidePaneShown(), 1);
}

// The splitter's state goes to the user's program ini when the page's
// window goes (read back with python3's configparser) and the next page
// expands its list to the height kept there.
TEST_F(TabViewOnlineTest, TheLinkListsHeightIsKeptInTheUsersProgramIni) {
  page->GetLinkListDlg().SetExpanded(true);
  page->GetSplitter().SetSplitPos(true, 210);
  page->RemoveListener(&listener);
  page->DestroyWindow();
  page.reset();
  FlushIniCache(true);
  std::string ini;
  ASSERT_TRUE(sonvera::win32::MapToHostPath(
      static_cast<const wchar_t*>(OvConfigurationManager::GetInstance()->GetUserProgramIni().ToString()),
      sonvera::win32::MapPurpose::Existing, ini));
  const auto read = sonvera::testing::RunTool(
      {"python3", "-c",
       "import configparser,sys\n"
       "c=configparser.ConfigParser(strict=False)\n"
       "d=open(sys.argv[1],'rb').read()\n"
       "c.read_string(d.decode('utf-16' if d[:2] in (b'\\xff\\xfe', b'\\xfe\\xff') else 'utf-8-sig'))\n"
       "s=c['TabViewOnlineSplitter']\n"
       "print(round(float(s['VSecond'])), s['HiddenView'], s['Type'])\n",
       ini});
  ASSERT_EQ(read.exitCode, 0) << read.err;
  EXPECT_EQ(read.out, "210 -1 1\n");

  page = std::make_unique<CTabViewOnline>(&owner, &frame);
  ASSERT_TRUE(page->CreatePage(&frame));
  page->MoveWindow(0, 0, 900, 700);
  Pump();
  EXPECT_EQ(page->GetSplitter().GetPaneSize(true), page->GetSplitter().GetMinSize(true));
  page->GetLinkListDlg().SetExpanded(true);
  EXPECT_EQ(page->GetSplitter().GetPaneSize(true), 210);
  page->AddListener(&listener);
}

TEST_F(TabViewOnlineTest, TheButtonsAndTheAddressBoxCountTheirUse) {
  CRegString homeUrl(L"ONLINE", L"HOME_URL", L"", CJorvoDRBase::ePerUser);
  homeUrl.Load();
  homeUrl = L"https://start.example/";
  homeUrl.Store();
  const int home = g_crmGUI_Online_Home, reload = g_crmGUI_Online_Reload, stop = g_crmGUI_Online_Stop,
            typed = g_crmGUI_Online_URL;
  page->SendMessage(WM_COMMAND, MAKEWPARAM(CTabViewOnline::IDC_BTN_HOME, BN_CLICKED), 0);
  EXPECT_EQ(std::wstring(page->GetBrowserDlg().GetLocationURL()), L"https://start.example/");
  EXPECT_EQ(g_crmGUI_Online_Home.GetValue(), home + 1);
  page->SendMessage(WM_COMMAND, MAKEWPARAM(CTabViewOnline::IDC_BTN_STOP, BN_CLICKED), 0);
  EXPECT_EQ(g_crmGUI_Online_Stop.GetValue(), stop + 1);
  EXPECT_FALSE(page->GetBrowserDlg().IsLoading());
  page->SendMessage(WM_COMMAND, MAKEWPARAM(CTabViewOnline::IDC_BTN_RELOAD, BN_CLICKED), 0);
  EXPECT_EQ(g_crmGUI_Online_Reload.GetValue(), reload + 1);
  Pump();

  // Enter (its key-up) in the address box loads what was typed.
  page->GetUrlBox().SetWindowText(L"https://getippt.example/");
  page->GetUrlBox().SetFocus();
  MSG enter{};
  enter.hwnd = ::GetFocus();
  enter.message = WM_KEYUP;
  enter.wParam = VK_RETURN;
  EXPECT_TRUE(page->PreTranslateMessage(&enter));
  EXPECT_EQ(std::wstring(page->GetBrowserDlg().GetLocationURL()), L"https://getippt.example/");
  EXPECT_EQ(g_crmGUI_Online_URL.GetValue(), typed + 1);
  // Keys typed there are the box's, not the program's shortcuts.
  EXPECT_TRUE(page->OnKey('P', 1, 0, true));
  frame.SetFocus();
  EXPECT_FALSE(page->OnKey('P', 1, 0, true));

  // Choosing an entry of the drop-down does the same.
  page->GetUrlBox().SetCurSel(1);
  page->SendMessage(WM_COMMAND, MAKEWPARAM(CTabViewOnline::IDC_COMBO_URL, CBN_SELENDOK),
                    reinterpret_cast<LPARAM>(page->GetUrlBox().GetSafeHwnd()));
  EXPECT_EQ(std::wstring(page->GetBrowserDlg().GetLocationURL()), L"https://start.example/");
  EXPECT_EQ(g_crmGUI_Online_URL.GetValue(), typed + 2);

  // "Add" makes the current page a favourite.
  Pump();
  const size_t favourites = CWebBrowserStatus::GetInstance()->GetFavourites().Links().size();
  page->SendMessage(WM_COMMAND, MAKEWPARAM(CTabViewOnline::IDC_BTN_BOOKMARK_ADD, BN_CLICKED), 0);
  ASSERT_EQ(CWebBrowserStatus::GetInstance()->GetFavourites().Links().size(), favourites + 1);
  EXPECT_EQ(std::wstring(CWebBrowserStatus::GetInstance()->GetFavourites().Links().back().GetURL()),
            L"https://start.example/");
}

TEST_F(TabViewOnlineTest, TheBrowserMenuAddsAFavouriteOrReloads) {
  page->Navigate(L"https://menu.example/");
  Pump();
  const size_t favourites = CWebBrowserStatus::GetInstance()->GetFavourites().Links().size();
  g_menuChoice = CTabViewOnline::ID_ADD_FAVOURITE;
  page->OnContextMenu(10, 10, L"https://menu.example/", L"");
  EXPECT_EQ(g_menuItems,
            (std::vector<std::wstring>{L"30:Akt. Seite zu Favoriten hinzuf\u00fcgen", L"0:", L"31:Neu laden"}));
  ASSERT_EQ(CWebBrowserStatus::GetInstance()->GetFavourites().Links().size(), favourites + 1);
  // Without a title of its own the document's title names it.
  EXPECT_EQ(std::wstring(CWebBrowserStatus::GetInstance()->GetFavourites().Links().back().GetTitle()),
            L"https://menu.example/");
  const int reload = g_crmGUI_Online_Reload;
  g_menuChoice = CTabViewOnline::ID_RELOAD;
  page->OnContextMenu(10, 10, L"https://menu.example/", L"Seite");
  EXPECT_EQ(g_crmGUI_Online_Reload.GetValue(), reload + 1);
  EXPECT_TRUE(page->GetBrowserDlg().IsLoading());
  Pump();
  EXPECT_FALSE(page->GetBrowserDlg().IsLoading());
}

TEST_F(TabViewOnlineTest, TheSidePaneIsTheLinkListAndTheKeysAreTheBoxsWhileThePageShows) {
  EXPECT_EQ(std::wstring(page->GetSidePaneButtonCaption()), L"Titelliste");
  EXPECT_EQ(std::wstring(page->GetSidePaneMenuCaption()), L"Titelliste...");
  EXPECT_TRUE(page->HasSidePane());
  EXPECT_TRUE(page->IsEnabled());
  page->ShowWindow(SW_HIDE);
  EXPECT_FALSE(page->IsEnabled());
  page->ShowWindow(SW_SHOW);
  EXPECT_TRUE(page->IsEnabled());
  // The search field stays hidden but takes the focus when asked.
  EXPECT_FALSE(page->GetSearchField().IsWindowVisible());
  EXPECT_TRUE(page->FocusSearch());
  EXPECT_EQ(::GetFocus(), page->GetSearchField().GetSafeHwnd());
}

TEST_F(TabViewOnlineTest, TheLinkListsActivationReachesThePagesListeners) {
  page->OnListActivated(nullptr, nullptr);
  EXPECT_EQ(listener.activated.size(), 1u);
  EXPECT_EQ(page->GetPlaylist(CWebLinkListDlg::kListId), nullptr);
  EXPECT_FALSE(page->HandlePlay());
  EXPECT_EQ(page->GetListId(), 0);
  EXPECT_EQ(std::wstring(page->GetLinkListDlg().GetText()), L"");
  page->Navigate(L"https://x.example/");
  EXPECT_EQ(std::wstring(page->GetLinkListDlg().GetText()), L"Seite wird geladen");
  Pump();
  EXPECT_EQ(std::wstring(page->GetLinkListDlg().GetText()), L"Keine Titel auf dieser Seite");
  EXPECT_EQ(page->GetLinkListDlg().GetItemCount(), 0);
}

TEST_F(TabViewOnlineTest, AnOnlineNodeShowsItsAddress) {
  CNavigatorTreeOnlineNode node(nullptr, L"Online", 1, false);
  node.SetLink(Link(L"https://knoten.example/"));
  page->ShowNode(&node);
  EXPECT_EQ(std::wstring(page->GetBrowserDlg().GetLocationURL()), L"https://knoten.example/");
  // Other nodes change nothing.
  CNavigatorTreeSectionNode other(nullptr, L"Other");
  page->ShowNode(&other);
  EXPECT_EQ(std::wstring(page->GetBrowserDlg().GetLocationURL()), L"https://knoten.example/");
}

// What the pane shows for an address, and where a link on a page goes.
TEST_F(TabViewOnlineTest, ThePaneShowsProgramPagesAndNeverFollowsOtherLinks) {
  const std::wstring folder = ProgramFolder();
  struct Case {
    std::wstring address;
    bool programPage;
  };
  const Case cases[] = {
      {folder + L"Offline\\NoConnection.html", true},
      {L"file://" + folder + L"Offline\\NoConnection.html", true},
      {folder + L"Offline\\..\\..\\secret.html", false},
      {folder + L".\\Offline\\NoConnection.html", false},
      {L"Z:\\etc\\passwd", false},
      {L"file:///etc/passwd", false},
      {L"https://example.org/", false},
      {L"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(sonvera::win32::WideToUtf8(c.address));
    EXPECT_EQ(CWebBrowserDlg::IsProgramPage(c.address.c_str(), nullptr), c.programPage);
  }
  // A file outside the program's folder is not read.
  page->GetBrowserDlg().Navigate(L"file:///etc/passwd");
  Pump();
  bool shown = false;
  for (const auto& run : page->GetBrowserDlg().GetView().GetPage().runs) shown = shown || run.text.find(L"root") == 0;
  EXPECT_FALSE(shown);

  // Links on a page: web addresses go to the desktop's browser, the others
  // (scripts, files) nowhere; the pane itself follows none.
  page->GetBrowserDlg().Navigate(L"https://example.org/");
  Pump();
  for (const wchar_t* link : {L"https://example.org/lied?a=1&b=2", L"javascript:alert(1)", L"file:///etc/passwd",
                              L"mailto:a@example.org"}) {
    bool cancel = false;
    page->GetBrowserDlg().OnBeforeNavigate(link, cancel);
    EXPECT_TRUE(cancel) << sonvera::win32::WideToUtf8(link);
  }
  EXPECT_EQ(g_opened, (std::vector<std::wstring>{L"https://example.org/lied?a=1&b=2"}));
  EXPECT_EQ(std::wstring(page->GetBrowserDlg().GetLocationURL()), L"https://example.org/");
}

TEST_F(TabViewOnlineTest, AWebLinkReachesTheDesktopsOpenerAsOneArgument) {
  CWebBrowserDlg::SetLinkOpener(oldOpener);
  // A fake xdg-open in PATH records its arguments one per line.
  const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "/tmp";
  const std::string bin = home + "/online-opener-bin";
  ::mkdir(bin.c_str(), 0700);
  const std::string log = home + "/online-opener.log";
  const std::string marker = home + "/online-pwned";
  {
    std::ofstream script(bin + "/xdg-open");
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << log << "'; done\n";
  }
  ::chmod((bin + "/xdg-open").c_str(), 0700);
  std::remove(log.c_str());
  std::remove(marker.c_str());
  const std::string savedPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  setenv("PATH", (bin + ":" + savedPath).c_str(), 1);
  const std::string url = "https://example.org/a b;$(touch " + marker + ")'q'";
  bool cancel = false;
  page->GetBrowserDlg().OnBeforeNavigate(sonvera::win32::Utf8ToWide(url).c_str(), cancel);
  setenv("PATH", savedPath.c_str(), 1);
  EXPECT_TRUE(cancel);
  std::string line;
  for (int i = 0; i < 300 && line.empty(); ++i) {  // the opener runs on its own
    std::ifstream in(log);
    std::getline(in, line);
    if (line.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(line, url);
  struct stat st{};
  EXPECT_NE(::stat(marker.c_str(), &st), 0);
}
