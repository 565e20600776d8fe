// The online page under the headless window layer: the address box and its
// history, the offline page laid out by the build (and its language
// variant), completed pages in the browse history and as the browser
// status's current page, frames, the download progress from another
// thread, the link list's height, the buttons, keys and menu with their
// counters, and what the browser pane does with links (web pages loaded in
// the pane from a loopback server, scripts and outside files never).
#include "navigation/tabs/TabViewOnline.h"

#include <gtest/gtest.h>

#include "appgui/SkinImages.h"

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
#include "platform/com/ComApi.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/user/Messages.h"
#include "platform/wininet/tests/LoopbackServer.h"
#include "skin/drawing/UILanguage.h"

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);
// No skin is loaded here: the lists' picture lists stay empty without a
// message box.
[[maybe_unused]] const int kQuietSkinImages = (CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {}), 0);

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

using sonvera::inet::testing::LoopbackServer;

// Every path is a page titled by its path; "/links" has a web link, a
// script link and a link to a file outside the allowed folders; "/titel"
// links two sound files (one of them twice) and a page.
void Site(LoopbackServer& server, int fd, const LoopbackServer::Request& r) {
  const std::string path = r.Path();
  std::string body = "<html><head><title>" + path + "</title></head><body><p>Seite " + path + "</p>";
  if (path == "/links")
    body += "<p><a href=\"" + server.Url("/lied?a=1&amp;b=2") +
            "\">Lied</a></p><p><a href=\"javascript:alert(1)\">Skript</a></p>"
            "<p><a href=\"file:///etc/passwd\">Datei</a></p>";
  if (path == "/titel")
    body += "<p><a name=\"Eins\" href=\"" + server.Url("/musik/eins.mp3") + "\">Eins</a></p><p><a href=\"" +
            server.Url("/musik/zwei.ogg?s=1") + "\">Zwei</a></p><p><a href=\"" + server.Url("/seite.html") +
            "\">Seite</a></p><p><a href=\"" + server.Url("/musik/eins.mp3") + "\">noch einmal</a></p>";
  body += "</body></html>";
  LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

std::wstring W(const std::string& s) { return sonvera::win32::Utf8ToWide(s); }

// The offline page as the browser reports it: a "file:" address.
std::wstring AsFileAddress(std::wstring path) {
  for (wchar_t& c : path)
    if (c == L'\\') c = L'/';
  return L"file:///" + path;
}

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
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    g_connected = true;
    CTabViewOnline::InternetConnectionTest() = &Connected;
    CTabViewOnline::ContextMenuRunner() = &RecordMenu;
    ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"frame", WS_POPUP | WS_VISIBLE, 0, 0, 900, 700, nullptr,
                               nullptr));
    // Every page saves its splitter when it goes; each test's page starts
    // from none (not from an earlier test's or run's link-list height).
    if (OvConfigurationManager* config = OvConfigurationManager::GetInstance()) {
      COVIniFile ini = config->OpenUserProgramIni();
      if (ini.IsLoaded() && ini.HasSection(CTabViewOnline::kSplitterName)) {
        ASSERT_TRUE(ini.WriteString(CTabViewOnline::kSplitterName, nullptr, nullptr));
        ASSERT_TRUE(ini.Save());
      }
    }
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
    CTabViewOnline::InternetConnectionTest() = nullptr;
    Pump();
    SetGuiCallManager(nullptr);
    calls->Shutdown();
    calls->Release();
    CoUninitialize();
  }
  std::wstring Url(const std::string& path) { return W(site.Url(path)); }
  std::wstring Location() { return static_cast<const wchar_t*>(page->GetBrowserDlg().GetLocationURL()); }
  static void Pump() {
    MSG msg;
    for (int round = 0; round < 3; ++round)
      while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
      }
  }
  // Messages for a while: the splitter lays its panes out on a timer.
  static void PumpFor(int milliseconds) {
    const DWORD end = ::GetTickCount() + static_cast<DWORD>(milliseconds);
    while (static_cast<int>(end - ::GetTickCount()) > 0) {
      Pump();
      ::Sleep(10);
    }
    Pump();
  }
  // The page's address history, newest first.
  std::vector<std::wstring> History() { return page->GetUrlHistory(); }
  CProgressManager::CProgressElement* Progress() {
    return dynamic_cast<CProgressManager::CProgressElement*>(page->GetProgressElement());
  }

  COvAPCManagerGUIThread* calls = nullptr;
  LoopbackServer site{&Site};
  CWnd frame;
  Owner owner;
  PageListener listener;
  std::unique_ptr<CTabViewOnline> page;
};

std::wstring ProgramFolder() { return static_cast<const wchar_t*>(GetFilePathInProgramFolder(L"")); }

}  // namespace

TEST_F(TabViewOnlineTest, TheAddressHistoryKeepsFiftyEntriesNewestFirstEachOnce) {
  page->Navigate(Url("/a").c_str());
  page->Navigate(Url("/b").c_str());
  page->Navigate(Url("/a").c_str());
  EXPECT_EQ(History(), (std::vector<std::wstring>{Url("/a"), Url("/b")}));
  EXPECT_EQ(WindowText(page->GetUrlBox()), Url("/a"));
  // A case difference makes another entry.
  page->Navigate(Url("/A").c_str());
  EXPECT_EQ(History().size(), 3u);
  EXPECT_EQ(History()[0], Url("/A"));

  for (int i = 0; i < 60; ++i) page->Navigate(Url("/site" + std::to_string(i)).c_str());
  const auto history = History();
  ASSERT_EQ(history.size(), 50u);
  EXPECT_EQ(history.front(), Url("/site59"));
  EXPECT_EQ(history.back(), Url("/site10"));
}

TEST_F(TabViewOnlineTest, AnEmptyAddressShowsTheEmptyPage) {
  page->Navigate(L"");
  EXPECT_EQ(History().front(), L"about:blank");
  EXPECT_EQ(Location(), L"about:blank");
  Pump();
  EXPECT_EQ(std::wstring(page->GetBrowserDlg().GetDocumentTitle()), L"");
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
    EXPECT_EQ(std::wstring(page->GetBrowserDlg().GetDocumentTitle()), L"Keine Verbindung zum Internet");
    EXPECT_EQ(Location(), AsFileAddress(offline));
    // Still offline after the load.
    EXPECT_EQ(WindowText(page->GetStatusLine()), L"Keine Verbindung zum Internet.");
    // The box shows the offline page's path: the address history sets it
    // after the load.
    EXPECT_EQ(WindowText(page->GetUrlBox()), offline);
    // The requested address is kept for when the connection is back.
    EXPECT_EQ(std::wstring(page->GetBrowserDlg().GetReloadAddress()), *address != 0 ? address : L"about:blank");
  }
  // The offline page is no history entry and no current page.
  EXPECT_EQ(History().size(), 1u);
  EXPECT_EQ(owner.history.GetCount(), 0);
  EXPECT_TRUE(site.Requests().empty()) << "nothing is fetched offline";
  EXPECT_EQ(std::wstring(CWebBrowserStatus::GetInstance()->GetCurrentLink().GetURL()).find(L"NoConnection"),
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
  EXPECT_EQ(std::wstring(page->GetBrowserDlg().GetDocumentTitle()), L"No connection to the internet");
}

TEST_F(TabViewOnlineTest, ACompletedPageIsRecordedOnceAndBecomesTheCurrentPage) {
  // While it loads, a progress element names it (the loopback page is
  // loaded before Navigate returns: a listener after the page sees it).
  class Watch : public IWebBrowserEvents {
   public:
    explicit Watch(CTabViewOnline* p) : page(p) {}
    void OnDownloadBegin(CWebBrowser2*) override {
      auto* progress = dynamic_cast<CProgressManager::CProgressElement*>(page->GetProgressElement());
      text = progress != nullptr ? std::wstring(progress->GetText()) : L"(none)";
      indicator = page->GetActivityIndicator().IsWindowVisible() != FALSE;
    }
    CTabViewOnline* page;
    std::wstring text;
    bool indicator = false;
  } watch(page.get());
  page->GetBrowserDlg().AddBrowserListener(&watch);
  const std::wstring charts = Url("/charts");
  page->Navigate(charts.c_str());
  page->GetBrowserDlg().RemoveBrowserListener(&watch);
  EXPECT_EQ(watch.text, L"Lade Seite \"" + charts + L"\"");
  EXPECT_TRUE(watch.indicator);
  Pump();
  // The status line shows the page's title.
  EXPECT_EQ(WindowText(page->GetStatusLine()), L"/charts");
  EXPECT_EQ(WindowText(page->GetUrlBox()), charts);
  ASSERT_EQ(owner.history.GetCount(), 1);
  EXPECT_EQ(std::wstring(page->GetCurrentUrl()), charts);
  EXPECT_EQ(std::wstring(CWebBrowserStatus::GetInstance()->GetCurrentLink().GetURL()), charts);
  // The same page again adds nothing; another one does.
  page->Navigate(charts.c_str());
  Pump();
  EXPECT_EQ(owner.history.GetCount(), 1);
  page->Navigate(Url("/neu").c_str());
  Pump();
  EXPECT_EQ(owner.history.GetCount(), 2);
  // The progress element of the load is gone with its completion.
  EXPECT_EQ(page->GetProgressElement(), nullptr);
  EXPECT_FALSE(page->GetActivityIndicator().IsWindowVisible());
}

TEST_F(TabViewOnlineTest, TheBrowseEntryNamesThePageAndItsAddress) {
  CBFITabViewOnline entry(page.get(), L"https://x.example/");
  CBFITabViewOnline same(page.get(), L"HTTPS://X.EXAMPLE/");
  CBFITabViewOnline other(page.get(), Url("/y").c_str());
  CBFITabViewOnline orphan(nullptr, L"https://x.example/");
  EXPECT_EQ(entry.GetKind(), 32627);
  EXPECT_EQ(orphan.GetKind(), 0);
  EXPECT_TRUE(entry.IsSameAs(&same));
  EXPECT_FALSE(entry.IsSameAs(&other));
  EXPECT_FALSE(entry.IsSameAs(&orphan));
  // Restoring it shows its address.
  page->RestoreBrowseInfo(&other);
  EXPECT_EQ(Location(), Url("/y"));
}

TEST_F(TabViewOnlineTest, FramesSetTheStatusAndCurrentPageButOnlyTheTopDocumentTheBoxAndHistory) {
  page->DocumentComplete(L"https://top.example/", L"", L"Oben");
  page->DocumentComplete(L"https://frame.example/", L"links", L"Rahmen");
  EXPECT_EQ(WindowText(page->GetStatusLine()), L"Rahmen");
  EXPECT_EQ(std::wstring(CWebBrowserStatus::GetInstance()->GetCurrentLink().GetURL()), L"https://frame.example/");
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
    status->OnDownloadStarted(nullptr, first);
    status->OnDownloadStarted(nullptr, second);
  }).join();
  Pump();
  EXPECT_EQ(page->GetDownloadCount(), 2u);
  std::thread([&] { status->OnDownloadProgress(nullptr, first, 0.0f, 500, 1000); }).join();
  Pump();
  std::thread([&] { status->OnDownloadProgress(nullptr, second, 0.0f, 1500, 3000); }).join();
  Pump();
  ASSERT_NE(Progress(), nullptr);
  EXPECT_EQ(std::wstring(Progress()->GetText()), L"Download: 50.00% 2 Datei(en)");
  EXPECT_FLOAT_EQ(Progress()->GetPercent(), 50.0f);
  // While one progress task waits, the next event is dropped.
  std::thread([&] {
    status->OnDownloadProgress(nullptr, first, 0.0f, 1000, 1000);
    status->OnDownloadProgress(nullptr, second, 0.0f, 3000, 3000);
  }).join();
  Pump();
  EXPECT_EQ(std::wstring(Progress()->GetText()), L"Download: 62.50% 2 Datei(en)");
  // A link that is not being downloaded changes nothing.
  std::thread([&] { status->OnDownloadProgress(nullptr, Link(L"https://dl.example/3.mp3"), 0.0f, 7, 7); }).join();
  Pump();
  EXPECT_EQ(std::wstring(Progress()->GetText()), L"Download: 62.50% 2 Datei(en)");

  IProgressElement* element = page->GetProgressElement();
  element->AddRef();
  std::thread([&] { status->OnDownloadEnded(nullptr, first, false, std::wstring()); }).join();
  Pump();
  EXPECT_EQ(page->GetDownloadCount(), 1u);
  EXPECT_NE(page->GetProgressElement(), nullptr);
  std::thread([&] { status->OnDownloadEnded(nullptr, second, false, std::wstring()); }).join();
  Pump();
  EXPECT_EQ(page->GetDownloadCount(), 0u);
  EXPECT_EQ(page->GetProgressElement(), nullptr);
  EXPECT_FLOAT_EQ(dynamic_cast<CProgressManager::CProgressElement*>(element)->GetPercent(), 100.0f);
  element->Release();
}

TEST_F(TabViewOnlineTest, DownloadsWithoutTotalsShowZeroPercent) {
  IWebBrowserStatus* status = page.get();
  const CWebBrowserLink big = Link(L"https://dl.example/big.iso");
  status->OnDownloadStarted(nullptr, big);
  Pump();
  // Counts past 32 bits are held at the largest value, never negative.
  status->OnDownloadProgress(nullptr, big, 0.0f, 0, 0);
  Pump();
  ASSERT_NE(Progress(), nullptr);
  EXPECT_EQ(std::wstring(Progress()->GetText()), L"Download: 0.00% 1 Datei(en)");
  status->OnDownloadProgress(nullptr, big, 0.0f, 1ull << 40, 1ull << 41);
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
  homeUrl = Url("/start").c_str();
  homeUrl.Store();
  const int home = g_crmGUI_Online_Home, reload = g_crmGUI_Online_Reload, stop = g_crmGUI_Online_Stop,
            typed = g_crmGUI_Online_URL;
  page->SendMessage(WM_COMMAND, MAKEWPARAM(CTabViewOnline::IDC_BTN_HOME, BN_CLICKED), 0);
  EXPECT_EQ(Location(), Url("/start"));
  EXPECT_EQ(g_crmGUI_Online_Home.GetValue(), home + 1);
  page->SendMessage(WM_COMMAND, MAKEWPARAM(CTabViewOnline::IDC_BTN_STOP, BN_CLICKED), 0);
  EXPECT_EQ(g_crmGUI_Online_Stop.GetValue(), stop + 1);
  EXPECT_FALSE(page->GetBrowserDlg().IsLoading());
  const size_t requests = site.Requests().size();
  page->SendMessage(WM_COMMAND, MAKEWPARAM(CTabViewOnline::IDC_BTN_RELOAD, BN_CLICKED), 0);
  EXPECT_EQ(g_crmGUI_Online_Reload.GetValue(), reload + 1);
  EXPECT_EQ(site.Requests().size(), requests + 1) << "the page is fetched again";
  Pump();

  // Enter (its key-up) in the address box loads what was typed.
  page->GetUrlBox().SetWindowText(Url("/getippt").c_str());
  page->GetUrlBox().SetFocus();
  MSG enter{};
  enter.hwnd = ::GetFocus();
  enter.message = WM_KEYUP;
  enter.wParam = VK_RETURN;
  EXPECT_TRUE(page->PreTranslateMessage(&enter));
  EXPECT_EQ(Location(), Url("/getippt"));
  EXPECT_EQ(g_crmGUI_Online_URL.GetValue(), typed + 1);
  // Keys typed there are the box's, not the program's shortcuts.
  EXPECT_TRUE(page->OnKey('P', 1, 0, true));
  frame.SetFocus();
  EXPECT_FALSE(page->OnKey('P', 1, 0, true));

  // Choosing an entry of the drop-down does the same.
  page->GetUrlBox().SetCurSel(1);
  page->SendMessage(WM_COMMAND, MAKEWPARAM(CTabViewOnline::IDC_COMBO_URL, CBN_SELENDOK),
                    reinterpret_cast<LPARAM>(page->GetUrlBox().GetSafeHwnd()));
  EXPECT_EQ(Location(), Url("/start"));
  EXPECT_EQ(g_crmGUI_Online_URL.GetValue(), typed + 2);

  // "Add" makes the current page a favourite.
  Pump();
  const size_t favourites = CWebBrowserStatus::GetInstance()->GetFavorites().Links().size();
  page->SendMessage(WM_COMMAND, MAKEWPARAM(CTabViewOnline::IDC_BTN_BOOKMARK_ADD, BN_CLICKED), 0);
  ASSERT_EQ(CWebBrowserStatus::GetInstance()->GetFavorites().Links().size(), favourites + 1);
  EXPECT_EQ(std::wstring(CWebBrowserStatus::GetInstance()->GetFavorites().Links().back().GetURL()),
            Url("/start"));
}

TEST_F(TabViewOnlineTest, TheBrowserMenuAddsAFavouriteOrReloads) {
  page->Navigate(Url("/menu").c_str());
  Pump();
  const size_t favourites = CWebBrowserStatus::GetInstance()->GetFavorites().Links().size();
  g_menuChoice = CTabViewOnline::ID_ADD_FAVOURITE;
  page->ShowBrowserMenu(10, 10, L"https://menu.example/", L"");
  EXPECT_EQ(g_menuItems,
            (std::vector<std::wstring>{L"30:Akt. Seite zu Favoriten hinzuf\u00fcgen", L"0:", L"31:Neu laden"}));
  ASSERT_EQ(CWebBrowserStatus::GetInstance()->GetFavorites().Links().size(), favourites + 1);
  // Without a title of its own the document's title names it.
  EXPECT_EQ(std::wstring(CWebBrowserStatus::GetInstance()->GetFavorites().Links().back().GetTitle()), L"/menu");
  const int reload = g_crmGUI_Online_Reload;
  const size_t requests = site.Requests().size();
  g_menuChoice = CTabViewOnline::ID_RELOAD;
  page->ShowBrowserMenu(10, 10, L"https://menu.example/", L"Seite");
  EXPECT_EQ(g_crmGUI_Online_Reload.GetValue(), reload + 1);
  EXPECT_EQ(site.Requests().size(), requests + 1);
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
  page->OnWebLinkSelectionChanged(nullptr, nullptr);
  EXPECT_EQ(listener.activated.size(), 1u);
  // The page's playlist is its title list's (for that list's id only).
  ASSERT_NE(page->GetPlaylist(CWebLinkListDlg::kListId), nullptr);
  EXPECT_EQ(page->GetPlaylist(CWebLinkListDlg::kListId), page->GetLinkListDlg().GetPlaylist(CWebLinkListDlg::kListId));
  EXPECT_EQ(page->GetPlaylist(2950), nullptr);
  EXPECT_FALSE(page->HandlePlay());
  EXPECT_EQ(page->GetListId(), 0);
  EXPECT_EQ(std::wstring(page->GetLinkListDlg().GetTitleText()), L"");
  // The text is set before the load; a listener after the page sees it.
  class Watch : public IWebBrowserEvents {
   public:
    explicit Watch(CTabViewOnline* p) : page(p) {}
    void OnDownloadBegin(CWebBrowser2*) override { text = page->GetLinkListDlg().GetTitleText(); }
    CTabViewOnline* page;
    std::wstring text;
  } watch(page.get());
  page->GetBrowserDlg().AddBrowserListener(&watch);
  page->Navigate(Url("/x").c_str());
  page->GetBrowserDlg().RemoveBrowserListener(&watch);
  EXPECT_EQ(watch.text, L"Seite wird geladen");
  Pump();
  EXPECT_EQ(std::wstring(page->GetLinkListDlg().GetTitleText()), L"Keine Titel auf dieser Seite");
  EXPECT_EQ(page->GetLinkListDlg().GetItemCount(), 0);
}

TEST_F(TabViewOnlineTest, AnOnlineNodeShowsItsAddress) {
  CNavigatorTreeOnlineNode node(nullptr, L"Online", 1, false);
  node.SetLink(Link(Url("/knoten").c_str()));
  page->ShowNode(&node);
  EXPECT_EQ(Location(), Url("/knoten"));
  // Other nodes change nothing.
  CNavigatorTreeSectionNode other(nullptr, L"Other");
  page->ShowNode(&other);
  EXPECT_EQ(Location(), Url("/knoten"));
}

// Where a link on a page goes: a web link is loaded in the pane itself
// (through the page's events, into its history), a script link is no link
// and a file outside the allowed folders is never read.
TEST_F(TabViewOnlineTest, AWebLinkLoadsInThePaneScriptsAndOutsideFilesNever) {
  page->Navigate(L"file:///etc/passwd");
  EXPECT_EQ(Location(), L"");
  EXPECT_EQ(std::wstring(page->GetBrowserDlg().GetDocumentTitle()), L"");
  page->Navigate(L"javascript:alert(1)");
  EXPECT_EQ(Location(), L"");

  page->Navigate(Url("/links").c_str());
  ASSERT_EQ(Location(), Url("/links"));
  // The links are drawn blue, one row each: the first is the web link, the
  // script and file links below it.
  PumpFor(150);
  HWND view = page->GetBrowserDlg().GetBrowser().GetViewWindow();
  ASSERT_NE(view, nullptr);
  ::UpdateWindow(view);
  RECT rc{};
  ::GetClientRect(view, &rc);
  HDC dc = ::GetDC(view);
  std::vector<POINT> rows;  // the first blue pixel of each band of blue rows
  int lastBlueRow = -10;
  for (int y = 0; y < rc.bottom; ++y)
    for (int x = 0; x < rc.right; ++x) {
      const COLORREF c = ::GetPixel(dc, x, y);
      if (GetRValue(c) < 90 && GetGValue(c) < 90 && GetBValue(c) > 150) {
        if (y > lastBlueRow + 1) rows.push_back(POINT{x + 2, y + 2});
        lastBlueRow = y;
        break;
      }
    }
  ::ReleaseDC(view, dc);
  ASSERT_GE(rows.size(), 1u);
  const size_t requests = site.Requests().size();
  // The file link (the last blue row when it is drawn as a link) reads nothing.
  if (rows.size() > 1) {
    ::SendMessageW(view, WM_LBUTTONUP, 0, MAKELPARAM(rows.back().x, rows.back().y));
    EXPECT_EQ(Location(), Url("/links"));
  }
  ::SendMessageW(view, WM_LBUTTONUP, 0, MAKELPARAM(rows.front().x, rows.front().y));
  Pump();
  EXPECT_EQ(Location(), Url("/lied?a=1&b=2"));
  ASSERT_EQ(site.Requests().size(), requests + 1);
  EXPECT_EQ(site.Requests().back().Path(), "/lied?a=1&b=2");
  EXPECT_EQ(WindowText(page->GetUrlBox()), Url("/lied?a=1&b=2"));
  EXPECT_EQ(std::wstring(page->GetCurrentUrl()), Url("/lied?a=1&b=2"));
}

// An address with shell characters travels as the request's path; nothing
// on this machine runs it.
TEST_F(TabViewOnlineTest, AnAddressWithShellCharactersIsOnlyFetched) {
  const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "/tmp";
  const std::string marker = home + "/online-pwned";
  std::remove(marker.c_str());
  const std::string path = "/a%20b;$(touch%20" + marker + ")'q'";
  page->Navigate(Url(path).c_str());
  Pump();
  ASSERT_FALSE(site.Requests().empty());
  EXPECT_EQ(site.Requests().back().Path(), path);
  struct stat st{};
  EXPECT_NE(::stat(marker.c_str(), &st), 0);
}

// Offline, a link clicked on a page is stopped and kept; the "Laden" button
// on the offline page loads it once the connection is back.
TEST_F(TabViewOnlineTest, OfflineAClickedLinkIsKeptAndLoadedByReloadOnceOnline) {
  page->Navigate(Url("/links").c_str());
  g_connected = false;
  PumpFor(150);
  HWND view = page->GetBrowserDlg().GetBrowser().GetViewWindow();
  ::UpdateWindow(view);
  RECT rc{};
  ::GetClientRect(view, &rc);
  HDC dc = ::GetDC(view);
  POINT link{-1, -1};
  for (int y = 0; y < rc.bottom && link.x < 0; ++y)
    for (int x = 0; x < rc.right && link.x < 0; ++x) {
      const COLORREF c = ::GetPixel(dc, x, y);
      if (GetRValue(c) < 90 && GetGValue(c) < 90 && GetBValue(c) > 150) link = POINT{x + 2, y + 2};
    }
  ::ReleaseDC(view, dc);
  ASSERT_GE(link.x, 0);
  const size_t requests = site.Requests().size();
  ::SendMessageW(view, WM_LBUTTONUP, 0, MAKELPARAM(link.x, link.y));
  EXPECT_EQ(Location(), Url("/links"));
  EXPECT_EQ(site.Requests().size(), requests);
  EXPECT_EQ(std::wstring(page->GetBrowserDlg().GetReloadAddress()), Url("/lied?a=1&b=2"));
  // The program's offline page stands in; a reload while still offline keeps it.
  page->Navigate(Url("/anderes").c_str());
  EXPECT_NE(Location().find(L"NoConnection.html"), std::wstring::npos);
  EXPECT_EQ(std::wstring(page->GetBrowserDlg().GetReloadAddress()), Url("/anderes"));
  page->SendMessage(WM_COMMAND, MAKEWPARAM(CTabViewOnline::IDC_BTN_RELOAD, BN_CLICKED), 0);
  EXPECT_NE(Location().find(L"NoConnection.html"), std::wstring::npos);
  g_connected = true;
  page->SendMessage(WM_COMMAND, MAKEWPARAM(CTabViewOnline::IDC_BTN_RELOAD, BN_CLICKED), 0);
  Pump();
  EXPECT_EQ(Location(), Url("/anderes"));
  EXPECT_EQ(WindowText(page->GetStatusLine()), L"/anderes");
  EXPECT_EQ(std::wstring(page->GetCurrentUrl()), Url("/anderes"));
}

// The pane by itself: its browser fills it after every resize, a null
// listener is not added, and Enter is the page's.
TEST_F(TabViewOnlineTest, TheBrowserPaneFillsItsAreaAndTakesEnter) {
  CWebBrowserDlg pane;
  EXPECT_FALSE(pane.HasBrowserWindow());
  pane.AddBrowserListener(nullptr);
  EXPECT_TRUE(pane.GetBrowser().IsEmpty());
  ASSERT_TRUE(pane.Create(&frame, 4711, RECT{0, 0, 300, 200}));
  ASSERT_TRUE(pane.HasBrowserWindow());
  EXPECT_EQ(pane.GetBrowser().GetDlgCtrlID(), 592);
  EXPECT_TRUE(pane.GetBrowser().IsConnected());
  pane.MoveWindow(0, 0, 420, 260);
  RECT browser{}, view{};
  pane.GetBrowser().GetClientRect(&browser);
  ::GetClientRect(pane.GetBrowser().GetViewWindow(), &view);
  EXPECT_EQ(browser.right, 420);
  EXPECT_EQ(browser.bottom, 260);
  EXPECT_EQ(view.right, 420);
  EXPECT_EQ(view.bottom, 260);
  pane.AddBrowserListener(nullptr);
  EXPECT_TRUE(pane.GetBrowser().IsEmpty());
  MSG enter{};
  enter.hwnd = pane.GetBrowser().GetViewWindow();
  enter.message = WM_KEYDOWN;
  enter.wParam = VK_RETURN;
  EXPECT_TRUE(pane.PreTranslateMessage(&enter));
  MSG other = enter;
  other.wParam = 'A';
  EXPECT_FALSE(pane.PreTranslateMessage(&other));
}

// A shown page's links to sound files are the title list's rows, each
// address once, and the list unfolds for them; the next page's titles
// replace them, a page without titles leaves the list empty.
TEST_F(TabViewOnlineTest, APagesSoundFilesBecomeTheTitleListsRows) {
  EXPECT_FALSE(page->IsLinkListExpanded());
  page->Navigate(Url("/titel").c_str());
  ASSERT_EQ(Location(), Url("/titel"));
  Pump();
  CWebLinkListDlg& titles = page->GetLinkListDlg();
  ASSERT_EQ(titles.GetItemCount(), 2);
  auto text = [&](int row, int column) { return std::wstring(static_cast<const wchar_t*>(titles.GetCellText(row, column))); };
  EXPECT_EQ(text(0, CWebLinkList::eColName), L"Eins");
  EXPECT_EQ(text(0, CWebLinkList::eColAddress), Url("/musik/eins.mp3"));
  EXPECT_EQ(text(1, CWebLinkList::eColName), L"zwei.ogg") << "the last step without the query";
  EXPECT_EQ(text(1, CWebLinkList::eColDownload), L"Download");
  EXPECT_EQ(std::wstring(titles.GetTitleText()), L"2 Titel auf dieser Seite");
  EXPECT_TRUE(page->IsLinkListExpanded()) << "the titles' list unfolds";
  EXPECT_GT(page->GetSplitter().GetPaneSize(true), CWebLinkListDlg::kCaptionHeight);
  // Nothing of the titles was fetched while the page was shown.
  for (const auto& request : site.Requests()) EXPECT_EQ(request.Path().find("/musik/"), std::string::npos);

  page->Navigate(Url("/links").c_str());
  ASSERT_EQ(Location(), Url("/links"));
  Pump();
  EXPECT_EQ(titles.GetItemCount(), 0);
  EXPECT_EQ(std::wstring(titles.GetTitleText()), L"Keine Titel auf dieser Seite");
}

// A page closed with its list folded keeps only the caption line's height;
// the next page's list still unfolds to a height that shows its rows.
TEST_F(TabViewOnlineTest, AListKeptFoldedUnfoldsToItsFirstHeightNextTime) {
  COvSplitter* splitter = &page->GetSplitter();
  const int minimum = splitter->GetMinSize(true);
  ASSERT_EQ(splitter->GetPaneSize(true), minimum);
  page->RemoveListener(&listener);
  page->DestroyWindow();
  page.reset();
  FlushIniCache(true);
  page = std::make_unique<CTabViewOnline>(&owner, &frame);
  ASSERT_TRUE(page->CreatePage(&frame));
  page->MoveWindow(0, 0, 900, 700);
  page->AddListener(&listener);
  Pump();
  splitter = &page->GetSplitter();
  EXPECT_EQ(splitter->GetPaneSize(true), minimum);
  EXPECT_LE(page->GetRememberedLinkListHeight(), static_cast<unsigned>(minimum)) << "only the folded height was kept";
  page->GetLinkListDlg().SetExpanded(true);
  EXPECT_EQ(splitter->GetPaneSize(true), 160);
  page->GetLinkListDlg().SetExpanded(false);
  EXPECT_EQ(splitter->GetPaneSize(true), minimum);
  page->GetLinkListDlg().SetExpanded(true);
  EXPECT_EQ(splitter->GetPaneSize(true), 160);
}
