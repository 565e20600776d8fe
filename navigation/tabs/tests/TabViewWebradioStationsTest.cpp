// The page of "Alle Sender" in a headless tab container: the station lists'
// folders and the folder path, the parent button, the station chosen last
// coming back after a restart (the ini judged by python's configparser),
// the update offers' questions, the search, notices of worker threads, the
// transport hooks without a recording part, and "Aktualisieren" on the
// section's row checking the list's version against a loopback service.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "appgui/BrowseHistoryList.h"
#include "appgui/JorvoDialog.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "appgui/OvDragDrop.h"
#include "appgui/OvDropTarget.h"
#include "config/IniFileReader.h"
#include "conversion/JobList.h"
#include "conversion/tests/JobTestKind.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/tests/JorvoMainFakes.h"
#include "navigation/navigator/WebradioNodes.h"
#include "navigation/navigator/tests/NavigatorTestSupport.h"
#include "navigation/tabs/TabContainer.h"
#include "platform/wininet/tests/LoopbackServer.h"
#include "platform/win32/base/Text.h"
#include "navigation/tabs/TabViewWebradioStations.h"
#include "navigation/tabs/WebradioBrowseInfo.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "skin/controls/HeadCtrlEx.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/treelist/TreeListView.h"
#include "skin/treelist/TreeListViewTemplate.h"
#include "views/tests/FilesListTestSupport.h"
#include "webradio/StationManager.h"
#include "webradio/WebradioServices.h"

namespace {

const char* const kList = R"(<document versionMajor="2" versionMinor="5">
  <Folder guid="{10000000-0000-0000-0000-000000000001}" name="Rock">
    <Folder guid="{10000000-0000-0000-0000-000000000002}" name="Klassik-Rock">
      <Folder guid="{10000000-0000-0000-0000-000000000003}" name="Siebziger">
        <Station guid="{20000000-0000-0000-0000-000000000004}" name="Radio 1975" address="http://r.example/75" kind="1"/>
        <Station guid="{20000000-0000-0000-0000-000000000005}" name="Radio 1977" address="http://r.example/77" kind="1"/>
      </Folder>
    </Folder>
    <Station guid="{20000000-0000-0000-0000-000000000001}" name="Rock Antenne" address="http://rock.example/s" kind="1"/>
  </Folder>
  <Station guid="{20000000-0000-0000-0000-000000000002}" name="Klassik Welle" address="http://k.example/ogg" kind="2"/>
</document>)";

void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

template <class Done>
bool PumpUntil(Done done, int ms = 3000) {
  for (int i = 0; i < ms / 5; ++i) {
    Pump();
    if (done()) return true;
    ::Sleep(5);
  }
  return done();
}

class History : public IBrowseHistoryListener {
 public:
  History() { list.SetMaxCount(20); }
  void Browse(CBrowseFileInfo*) override {}
  CBrowseHistoryList* GetHistory() override { return &list; }
  CBrowseHistoryList list;
};

std::vector<std::wstring> g_messages;
int g_answer = IDNO;
int Answer(const wchar_t* text, UINT) {
  g_messages.push_back(text != nullptr ? text : L"");
  return g_answer;
}

std::vector<std::wstring> g_searches;
std::vector<CWnd*> g_searchParents;
bool RecordingSearch(const std::wstring& text, CWnd* parent, CRadioDef* found) {
  g_searches.push_back(text);
  g_searchParents.push_back(parent);
  return !text.empty() && CStationManager::GetInstance()->SearchStation(text, found);
}

GUID G(const wchar_t* text) {
  GUID g{};
  CStationManager::TextToGuid(text, &g);
  return g;
}

std::wstring Text(COV_OVTLCViewItem* item) { return std::wstring(static_cast<LPCWSTR>(item->GetText())); }

std::vector<std::wstring> Rows(CWebRadioExplorerListbox* list) {
  std::vector<std::wstring> rows;
  for (COV_OVTLCViewItem* c = list->GetChildItem(nullptr); c != nullptr; c = list->GetNextSiblingItem(c))
    rows.push_back(Text(c));
  return rows;
}

class WebradioStationsPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::OleInitialize(nullptr);
    static fileslist_test::IniFactory factory;
    OvConfigurationManager::SetFactory(&factory);
    std::remove(fileslist_test::UserIni().c_str());
    // The removed file's text is kept in the process: an earlier case's
    // remembered station (kept when its page closed) would come back.
    ForgetIniFileText(fileslist_test::Mapped(fileslist_test::UserIni()).c_str());
    {
      COVIniFile ini(fileslist_test::Mapped(fileslist_test::UserIni()).c_str());
      ini.WriteString(L"WAVELIST", L"WebRadioListPath", L"");
      ini.WriteString(L"WAVELIST", L"WebRadioListPathParent", L"");
      ini.Save();
    }
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    manager = new COvAPCManagerGUIThread();
    manager->AddRef();
    ASSERT_TRUE(manager->CreateMessageWindow());
    SetGuiCallManager(manager);
    g_messages.clear();
    g_searches.clear();
    g_searchParents.clear();
    g_answer = IDNO;
    SetWebradioMessageHandler(&Answer);
    CTabViewWebradioStations::SetStationSearch(&RecordingSearch);
    CStationManager::DestroyInstance();
    CStationManager::SetStationListSource(nullptr);
    ASSERT_TRUE(CStationManager::GetInstance()->LoadStationListXml(kList, false));
    CJobList::DestroyInstance();
    RegisterWebradioSection();
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 600, nullptr,
                                nullptr));
    ASSERT_TRUE(tree.CreateFromLayout(&parent, 6776, RECT{0, 0, 260, 560}, nullptr, nullptr));
    tree.BuildSections();
    tree.ExpandSections(true);
    for (COV_OVTLCViewItem* c = tree.GetChildItem(nullptr); c != nullptr; c = tree.GetNextSiblingItem(c))
      if (auto* s = dynamic_cast<CNavigatorTreeWebradioToplevelNode*>(c)) section = s;
    ASSERT_NE(section, nullptr);
  }
  void TearDown() override {
    CloseContainer();
    tree.DeleteAllItems();
    if (tree.GetSafeHwnd()) tree.DestroyWindow();
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
    Pump();
    CStationManager::GetInstance()->WaitForUpdate(5000);
    CStationManager::SetStationListSource(nullptr);
    CStationManager::DestroyInstance();
    CJobList::DestroyInstance();
    SetWebradioMessageHandler(nullptr);
    CTabViewWebradioStations::SetStationSearch(nullptr);
    SetGuiCallManager(nullptr);
    manager->Shutdown();
    manager->Release();
    CSkinImageListMgr::SetErrorReporter(nullptr);
  }
  CTabViewWebradioStations* OpenPage() {
    container = CreateTabContainer(&parent, 1617, RECT{270, 0, 990, 560}, &history, nullptr);
    if (!container) return nullptr;
    container->SetPageFactory(ETabPage::eWebradioStations, [](IBrowseHistoryListener* owner, CTabContainer* c) {
      auto page = std::make_unique<CTabViewWebradioStations>(owner, c);
      page->RegisterWithStationManager();
      return std::unique_ptr<CTabView>(page.release());
    });
    tree.AddListener(container.get());
    if (!tree.SelectNode(section->GetStationsNode())) return nullptr;
    return dynamic_cast<CTabViewWebradioStations*>(container->GetActiveView());
  }
  void CloseContainer() {
    if (!container) return;
    tree.RemoveListener(container.get());
    container->DestroyWindow();
    container.reset();
    Pump();
  }

  COvAPCManagerGUIThread* manager = nullptr;
  CWnd parent;
  CNavigatorTree tree;
  CNavigatorTreeWebradioToplevelNode* section = nullptr;
  History history;
  std::unique_ptr<CTabContainer> container;
};

TEST_F(WebradioStationsPageTest, AllStationsShowsTheRootAndAFolderShowsItsPath) {
  CTabViewWebradioStations* page = OpenPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetListId(), 2962);
  CWebRadioExplorerListbox* list = page->GetStationList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(page->GetListbox(2962), list);
  EXPECT_EQ(page->GetListbox(2961), nullptr);
  EXPECT_EQ(Rows(list), (std::vector<std::wstring>{L"Favoriten", L"Rock", L"Klassik Welle"}));
  EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(page->GetStatusText())), L"");
  list->ShowFolder(G(L"{10000000-0000-0000-0000-000000000003}"));
  EXPECT_EQ(Rows(list), (std::vector<std::wstring>{L"..", L"Radio 1975", L"Radio 1977"}));
  EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(page->GetStatusText())), L"Rock >> Klassik-Rock >> Siebziger");
  // "Aufwärts" goes one level up with the folder it came from chosen; at
  // the root it stays there.
  const HWND up = ::GetDlgItem(page->GetSafeHwnd(), CTabViewWebradioStations::IDC_BTN_PARENT);
  ::SendMessageW(up, BM_CLICK, 0, 0);
  EXPECT_EQ(Rows(list), (std::vector<std::wstring>{L"..", L"Siebziger"}));
  ASSERT_NE(list->GetFocusedEntry(), nullptr);
  EXPECT_EQ(list->GetFocusedEntry()->GetTitle(), L"Siebziger");
  EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(page->GetStatusText())), L"Rock >> Klassik-Rock");
  ::SendMessageW(up, BM_CLICK, 0, 0);
  ::SendMessageW(up, BM_CLICK, 0, 0);
  ::SendMessageW(up, BM_CLICK, 0, 0);
  EXPECT_EQ(Rows(list), (std::vector<std::wstring>{L"Favoriten", L"Rock", L"Klassik Welle"}));
  EXPECT_EQ(list->GetParentLinkRow(), nullptr) << "the top level has no way up";
  // Enter on a folder opens it; on its ".." row it leads back up with the
  // folder chosen.
  auto enter = [&](const wchar_t* title) {
    CWebRadioExplorerListboxItem* row = list->FindRowByTitle(title);
    ASSERT_NE(row, nullptr) << "no row " << sonvera::win32::WideToUtf8(title);
    list->SelectAll(false);
    list->SelectItem(row, true, false);
    list->SetCurrentItem(row);
    list->RunDefaultAction();
  };
  // The browse history names each place: "Alle Sender", and ": " and the
  // folder's name for a folder.
  auto newestPlace = [&]() -> std::wstring {
    CBrowseFileInfo* entry = history.list.GetAt(history.list.GetCount() - 1);
    return entry != nullptr ? std::wstring(static_cast<LPCWSTR>(entry->GetDisplayName())) : L"<none>";
  };
  EXPECT_EQ(newestPlace(), L"Alle Sender");
  enter(L"Rock");
  EXPECT_EQ(Rows(list), (std::vector<std::wstring>{L"..", L"Klassik-Rock", L"Rock Antenne"}));
  EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(page->GetStatusText())), L"Rock");
  EXPECT_EQ(newestPlace(), L"Alle Sender: Rock");
  enter(L"..");
  EXPECT_EQ(Rows(list), (std::vector<std::wstring>{L"Favoriten", L"Rock", L"Klassik Welle"}));
  EXPECT_EQ(list->GetFocusedEntry() != nullptr ? list->GetFocusedEntry()->GetTitle() : std::wstring(), L"Rock");
  EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(page->GetStatusText())), L"");
}

// The station list in the default skin's look: the page reads its list's
// tree-list template (rows and column titles) from its layout file, as the
// library page does (the program connects the skin's reader at start, as
// here); without it the list stayed white on the dark skin.
TEST_F(WebradioStationsPageTest, TheListTakesTheDefaultSkinsLookFromThePagesLayout) {
  // The skin's utilities (their name table reads the templates), as the
  // program has them.
  COVGUIUtils utils;
  auto& applier = COvBaseListbox_Jorvo::ViewTemplateApplier();
  const auto before = applier;
  applier = [](COV_OVTLCView* view, COVIniFile* ini, const wchar_t* name) {
    return ApplySkinViewTemplate(view, ini, name);
  };
  // The program's own default skin, with its page layouts.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  SetCurrentSkinFolder(sonvera::win32::HostToMappedPath((program / "Skins" / "Default").string()).c_str());
  CTabViewWebradioStations* page = OpenPage();
  CWebRadioExplorerListbox* list = page != nullptr ? page->GetStationList() : nullptr;
  const COV_OVTLCView* view = list != nullptr ? list->GetView() : nullptr;
  const COLORREF ground = view != nullptr ? view->GetColor(OVTLCV_COL_BKG) & 0xFFFFFF : 0;
  const COLORREF text = view != nullptr ? view->GetColor(OVTLCV_COL_TEXT) & 0xFFFFFF : 0;
  CloseContainer();
  SetCurrentSkinFolder(nullptr);
  applier = before;
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(ground, RGB(22, 24, 30));
  EXPECT_EQ(text, RGB(220, 224, 232));
}

TEST_F(WebradioStationsPageTest, TheStationChosenLastComesBackInsideItsFolder) {
  CTabViewWebradioStations* page = OpenPage();
  ASSERT_NE(page, nullptr);
  CWebRadioExplorerListbox* list = page->GetStationList();
  ASSERT_TRUE(list->SelectStation(G(L"{20000000-0000-0000-0000-000000000005}")));
  // The station manager asks for the selection before it saves.
  page->OnStationSelectionWanted();
  bool ok = false;
  EXPECT_EQ(sonvera::testing::IniValue(fileslist_test::UserIni(), "WAVELIST", "WebRadioListPath", &ok),
            "{20000000-0000-0000-0000-000000000005}");
  ASSERT_TRUE(ok);
  EXPECT_EQ(sonvera::testing::IniValue(fileslist_test::UserIni(), "WAVELIST", "WebRadioListPathParent"),
            "{10000000-0000-0000-0000-000000000003}");
  CloseContainer();
  page = OpenPage();
  ASSERT_NE(page, nullptr);
  list = page->GetStationList();
  CWebRadioExplorerListboxItem* focused = list->GetFocusedEntry();
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(focused->GetDefinition().name, L"Radio 1977");
  EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(page->GetStatusText())), L"Rock >> Klassik-Rock >> Siebziger");
}

TEST_F(WebradioStationsPageTest, AnUnknownRememberedStationLeavesTheRootShown) {
  {
    COVIniFile ini(fileslist_test::Mapped(fileslist_test::UserIni()).c_str());
    ini.WriteString(L"WAVELIST", L"WebRadioListPath", L"{99999999-0000-0000-0000-000000000000}");
    ini.WriteString(L"WAVELIST", L"WebRadioListPathParent", L"not a guid");
    ini.Save();
  }
  CTabViewWebradioStations* page = OpenPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Rows(page->GetStationList()), (std::vector<std::wstring>{L"Favoriten", L"Rock", L"Klassik Welle"}));
}

// The list keeps its columns in its settings when the page closes; opened
// again it shows each of them once.
// The titled columns of the page's station list, in their order, with
// their widths.
std::vector<std::pair<std::wstring, int>> TitledColumns(COV_OVTLCView* view) {
  std::vector<std::pair<std::wstring, int>> columns;
  const int count = view->GetHeaderItemCount();
  std::vector<int> order(static_cast<size_t>(count));
  for (int at = 0; at < count; ++at) order[static_cast<size_t>(at)] = at;
  if (view->GetHeader() != nullptr) view->GetHeader()->GetOrderArray(order.data(), count);
  for (const int at : order) {
    wchar_t text[64] = {};
    HDITEMW column{};
    column.mask = HDI_TEXT | HDI_WIDTH;
    column.pszText = text;
    column.cchTextMax = 64;
    if (view->GetHeaderItem(at, &column) && text[0] != 0) columns.emplace_back(text, column.cxy);
  }
  return columns;
}

// The list's columns are set up every time the page opens; when it opens
// again it shows each of them once, with the widths the closed page stored.
TEST_F(WebradioStationsPageTest, TheListsColumnsComeBackOnceWhenThePageOpensAgain) {
  {
    // No layout stored by an earlier page of this process.
    COVIniFile ini(fileslist_test::Mapped(fileslist_test::UserIni()).c_str());
    for (const wchar_t* key : {L"ColData", L"ColWidths", L"ColNames"}) ini.WriteString(L"WEBRADIOLISTVIEW", key, L"");
    ini.Save();
  }
  CTabViewWebradioStations* first = OpenPage();
  ASSERT_NE(first, nullptr);
  COV_OVTLCView* before = first->GetStationList()->GetView();
  ASSERT_NE(before, nullptr);
  using Columns = std::vector<std::pair<std::wstring, int>>;
  EXPECT_EQ(TitledColumns(before), (Columns{{L"Sender", 250}, {L"URL", 150}, {L"Genre", 150}, {L"Typ", 60},
                                            {L"Transfer-Rate", 60}}));
  // The user widens the address column.
  for (int at = 0; at < before->GetHeaderItemCount(); ++at) {
    HDITEMW column{};
    column.mask = HDI_LPARAM;
    if (!before->GetHeaderItem(at, &column) || column.lParam != CWebRadioExplorerListboxItem::eColAddress) continue;
    column.mask = HDI_WIDTH;
    column.cxy = 177;
    before->SetHeaderItem(at, &column);
  }
  CloseContainer();
  CTabViewWebradioStations* page = OpenPage();
  ASSERT_NE(page, nullptr);
  COV_OVTLCView* view = page->GetStationList()->GetView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(TitledColumns(view), (Columns{{L"Sender", 250}, {L"URL", 177}, {L"Genre", 150}, {L"Typ", 60},
                                          {L"Transfer-Rate", 60}}));
}

// A layout stored before the list had its genre and rate columns keeps its
// order and widths; its columns get today's titles and the two new ones
// come at the end. The view's own title column it held is gone.
TEST_F(WebradioStationsPageTest, AnOlderStoredLayoutKeepsItsOrderAndWidths) {
  {
    COVIniFile ini(fileslist_test::Mapped(fileslist_test::UserIni()).c_str());
    ini.WriteString(L"WEBRADIOLISTVIEW", L"ColData", L"0,1,41,12,44,2906,2907,2908,2909");
    ini.WriteString(L"WEBRADIOLISTVIEW", L"ColWidths", L"1,120,210,70,190,22,36,22,22");
    ini.WriteString(L"WEBRADIOLISTVIEW", L"ColNames", L"\"\",\"Name\",\"Sender\",\"Format\",\"Adresse\",\"\",\"\",\"\",\"\"\"");
    ini.Save();
  }
  CTabViewWebradioStations* page = OpenPage();
  ASSERT_NE(page, nullptr);
  COV_OVTLCView* view = page->GetStationList()->GetView();
  ASSERT_NE(view, nullptr);
  using Columns = std::vector<std::pair<std::wstring, int>>;
  EXPECT_EQ(TitledColumns(view), (Columns{{L"Sender", 210}, {L"Typ", 70}, {L"URL", 190}, {L"Genre", 150},
                                          {L"Transfer-Rate", 60}}));
}

TEST_F(WebradioStationsPageTest, UpdateOffersAskOrDownloadAsTheirVersionsSay) {
  CTabViewWebradioStations* page = OpenPage();
  ASSERT_NE(page, nullptr);
  // The current list is 2 - 5.
  const struct {
    int main, sub;
    bool automatic;
    int answer;
    const wchar_t* question;  // the start of the question, null for none
    bool downloads;
  } cases[] = {
      {3, 9, false, IDYES, nullptr, false},                      // another main version: ignored
      {2, 6, true, IDNO, L"Es ist ein neues Update", false},     // asked, declined
      {2, 6, true, IDYES, L"Es ist ein neues Update", true},     // asked, accepted
      {2, 6, false, IDNO, nullptr, true},                        // asked for by the user: at once
      {2, 5, true, IDYES, nullptr, false},                       // up to date, automatic: nothing
      {2, 5, false, IDNO, L"Die Sender sind auf dem aktuellsten", false},
      {2, 4, false, IDYES, L"Die Sender sind auf dem aktuellsten", true},
  };
  struct Downloads : IStationManager {
    void OnStationManagerText(const wchar_t*) override { ++ended; }
    std::atomic<int> ended{0};
  } downloads;
  CStationManager* stations = CStationManager::GetInstance();
  stations->AddListener(&downloads);
  for (const auto& c : cases) {
    g_messages.clear();
    g_answer = c.answer;
    const int before = downloads.ended;
    // The offer comes from the update check's thread.
    std::thread check([&] { stations->OfferListUpdate(c.main, c.sub, c.automatic); });
    check.join();
    PumpUntil([&] { return !g_messages.empty() || downloads.ended != before; }, c.question || c.downloads ? 3000 : 100);
    if (c.downloads) { ASSERT_TRUE(stations->WaitForUpdate(5000)); }
    Pump();
    if (c.question == nullptr) {
      EXPECT_TRUE(g_messages.empty()) << c.main << "-" << c.sub;
    } else {
      ASSERT_EQ(g_messages.size(), 1u) << c.main << "-" << c.sub;
      EXPECT_EQ(g_messages[0].rfind(c.question, 0), 0u) << std::string(g_messages[0].begin(), g_messages[0].end());
    }
    EXPECT_EQ(downloads.ended - before, c.downloads ? 1 : 0) << c.main << "-" << c.sub << " " << c.automatic;
    if (c.downloads) { EXPECT_EQ(stations->GetLastUpdateMessage(), kStationListsNotAvailable); }
  }
  stations->RemoveListener(&downloads);
}

TEST_F(WebradioStationsPageTest, EnterSearchesOnlyWithATextAndTheButtonAlways) {
  CTabViewWebradioStations* page = OpenPage();
  ASSERT_NE(page, nullptr);
  CWebRadioExplorerListbox* list = page->GetStationList();
  const HWND edit = ::GetDlgItem(page->GetSafeHwnd(), CTabViewWebradioStations::IDC_SEARCH_PATH);
  ASSERT_NE(edit, nullptr);
  page->OnSearchEnter();
  EXPECT_TRUE(g_searches.empty());
  EXPECT_TRUE(g_messages.empty());
  ::SendMessageW(::GetDlgItem(page->GetSafeHwnd(), CTabViewWebradioStations::IDC_BTN_SEARCH), BM_CLICK, 0, 0);
  ASSERT_EQ(g_searches.size(), 1u) << "the button searches with an empty text too";
  EXPECT_EQ(g_searches[0], L"");
  EXPECT_EQ(g_searchParents[0], nullptr) << "the button's search has no parent window";
  EXPECT_TRUE(g_messages.empty()) << "the search dialog, not the page, tells of no hit";
  ::SetWindowTextW(edit, L"1977");
  MSG enter{edit, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
  EXPECT_TRUE(page->PreTranslateMessage(&enter));
  ASSERT_EQ(g_searches.size(), 2u);
  EXPECT_EQ(g_searches[1], L"1977");
  EXPECT_EQ(g_searchParents[1], page) << "Enter's search runs over the page";
  CWebRadioExplorerListboxItem* focused = list->GetFocusedEntry();
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(focused->GetDefinition().name, L"Radio 1977");
  EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(page->GetStatusText())), L"Rock >> Klassik-Rock >> Siebziger");
  wchar_t left[16] = {1};
  ::GetWindowTextW(edit, left, 16);
  EXPECT_EQ(std::wstring(left), L"") << "the field is emptied after a search";
}

TEST_F(WebradioStationsPageTest, NoticesOfOtherThreadsReachTheListOnTheGuiThreadWithoutWaitingForIt) {
  CTabViewWebradioStations* page = OpenPage();
  ASSERT_NE(page, nullptr);
  CWebRadioExplorerListbox* list = page->GetStationList();
  list->ShowFolder(G(L"{10000000-0000-0000-0000-000000000003}"));
  // A new list arrives on a worker: the worker goes on at once (the GUI
  // thread is not pumping), the list shows the root once the GUI runs.
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    CStationManager::GetInstance()->LoadStationListXml(
        R"(<document versionMajor="2" versionMinor="6"><Station guid="{30000000-0000-0000-0000-000000000001}" name="Neu" address="http://n" kind="1"/></document>)");
    returned = true;
  });
  for (int i = 0; i < 60 && !returned; ++i) ::Sleep(5);
  EXPECT_TRUE(returned) << "the worker waited for the GUI thread";
  worker.join();
  EXPECT_EQ(Rows(list), (std::vector<std::wstring>{L"..", L"Radio 1975", L"Radio 1977"})) << "touched off the GUI thread";
  ASSERT_TRUE(PumpUntil([&] { return Rows(list) == std::vector<std::wstring>{L"Favoriten", L"Neu"}; }));
}

TEST_F(WebradioStationsPageTest, PlayAndRecordWithoutAStationOrRecordingPartRefuse) {
  CTabViewWebradioStations* page = OpenPage();
  ASSERT_NE(page, nullptr);
  // A folder is focused at the root: play is left to the main window.
  CWebRadioExplorerListbox* list = page->GetStationList();
  list->ShowTopLevel();
  EXPECT_FALSE(page->HandlePlay());
  // No recording part: record says so and holds no job.
  EXPECT_TRUE(page->HandleRecord());
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], kWebradioRecordingNotAvailable);
  EXPECT_FALSE(page->IsRecording());
  EXPECT_FALSE(page->StopRecording());
}

TEST_F(WebradioStationsPageTest, PlayFirstTogglesAPlayingDeckThenStartsTheFocusedStation) {
  CTabViewWebradioStations* page = OpenPage();
  ASSERT_NE(page, nullptr);
  jorvo_test::FakePlayback playback;
  jorvo_test::FakeWindow window;
  CJorvoMain* main = CJorvoMain::GetInstance();
  playback.main = main;
  main->ConnectPlayback(&playback);
  main->ConnectMainWindow(&window);
  ASSERT_TRUE(page->GetStationList()->SelectStation(G(L"{20000000-0000-0000-0000-000000000002}")));
  const struct {
    int deckState;
    std::vector<int> pauses;
    size_t loads;
  } cases[] = {{1, {0}, 0}, {3, {0, 0}, 0}, {7, {0, 0, 0}, 0}, {0, {0, 0, 0}, 1}};
  for (const auto& c : cases) {
    playback.decks[0].playState = c.deckState;
    EXPECT_TRUE(page->HandlePlay()) << c.deckState;
    EXPECT_EQ(playback.pauses, c.pauses) << c.deckState;
    EXPECT_EQ(playback.loads.size(), c.loads) << c.deckState;
  }
  ASSERT_EQ(playback.loads.size(), 1u);
  EXPECT_EQ(playback.loads[0].path, L"http://k.example/ogg");
  main->ConnectMainWindow(nullptr);
  main->ConnectPlayback(nullptr);
}

bool g_confirm = false;
CJob* MakeTestJob(EWebradioJobKind, const CRadioDef* station) {
  auto* job = new jobtest::CTestJob();
  job->Station = station != nullptr ? station->name.c_str() : L"";
  job->confirm = g_confirm;
  job->AddRef();
  return job;
}

// The program's data object of a drag from `source` (its live source's formats).
COvDataObject_Jorvo* Offer(COvDataSource* source) {
  auto* offer = new COvDataObject_Jorvo;
  for (UINT format : {GetOvSourceDescFormat(), GetOvDataElementFormat()}) {
    COleDataObject copy;
    copy.Attach(source->GetInterface(), FALSE);
    if (HGLOBAL block = copy.GetGlobalData(static_cast<CLIPFORMAT>(format)))
      offer->CacheGlobalData(static_cast<CLIPFORMAT>(format), block);
  }
  return offer;
}

class OtherList : public COvDataSourceProvider {};

TEST_F(WebradioStationsPageTest, AStationDroppedOnThePlannedRecordingsBecomesAJobOnlyWhenConfirmed) {
  CTabViewWebradioStations* page = OpenPage();
  ASSERT_NE(page, nullptr);
  CWebRadioExplorerListbox* list = page->GetStationList();
  CJobList::GetInstance()->LoadIfPending();
  CNavigatorTreeWebradioJobsNode* jobs = section->GetJobsNode();
  // A folder is no station: no drag.
  list->ShowTopLevel();
  list->SelectItem(list->GetChildItem(nullptr), true, false);
  EXPECT_EQ(list->MakeDragSource(), nullptr);
  ASSERT_TRUE(list->SelectStation(G(L"{20000000-0000-0000-0000-000000000002}")));
  COvDataSource* source = list->MakeDragSource();
  ASSERT_NE(source, nullptr);
  COvDataObject_Jorvo* offer = Offer(source);
  DWORD effect = 99;
  EXPECT_EQ(jobs->QueryDrop(offer->GetInterface(), POINT{1, 1}, 0, effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_LINK));
  // Without the recording part: refused, with its message.
  EXPECT_EQ(jobs->Drop(offer->GetInterface(), POINT{1, 1}), E_FAIL);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], kWebradioRecordingNotAvailable);
  SetWebradioJobFactory(&MakeTestJob);
  g_confirm = false;
  EXPECT_EQ(jobs->Drop(offer->GetInterface(), POINT{1, 1}), E_FAIL) << "the job dialog was cancelled";
  EXPECT_EQ(CJobList::GetInstance()->GetCount(), 0u);
  g_confirm = true;
  EXPECT_EQ(jobs->Drop(offer->GetInterface(), POINT{1, 1}), S_OK);
  std::vector<CJob*> all = CJobList::GetInstance()->GetJobs();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(static_cast<jobtest::CTestJob*>(all[0])->Station)), L"Klassik Welle");
  CJobList::ReleaseJobs(all);
  offer->ExternalRelease();
  source->ExternalRelease();
  // The same station from another list of the program is refused.
  OtherList other;
  auto* foreign = new COvDataSource(&other, L"Liste");
  CRadioDef station;
  CStationManager::GetInstance()->FindEntry(G(L"{20000000-0000-0000-0000-000000000002}"), &station);
  foreign->AddObjectElement(new CRadioDef(station), station.name, 0);
  foreign->CacheFormats();
  COvDataObject_Jorvo* foreignOffer = Offer(foreign);
  effect = 99;
  EXPECT_EQ(jobs->QueryDrop(foreignOffer->GetInterface(), POINT{1, 1}, 0, effect), E_FAIL);
  EXPECT_EQ(effect, 0u);
  EXPECT_EQ(jobs->Drop(foreignOffer->GetInterface(), POINT{1, 1}), E_FAIL);
  EXPECT_EQ(CJobList::GetInstance()->GetCount(), 1u);
  foreignOffer->ExternalRelease();
  foreign->ExternalRelease();
  SetWebradioJobFactory(nullptr);
}

std::atomic<int> g_stationUpdates{0};
void CountingUpdateDialog() { ++g_stationUpdates; }

std::string VersionReply(const std::string& body, const std::string& status = "200 OK") {
  return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// The version file a loopback station service serves beside its list.
struct VersionService {
  VersionService()
      : server([this](sonvera::inet::testing::LoopbackServer& s, int fd,
                      const sonvera::inet::testing::LoopbackServer::Request& r) {
          ++requests;
          if (hold.load()) s.Hold(1);
          std::lock_guard<std::mutex> lock(textLock);
          if (r.Path() == "/list/Stations_ver.txt" && !missing)
            sonvera::inet::testing::LoopbackServer::Send(fd, VersionReply(text));
          else
            sonvera::inet::testing::LoopbackServer::Send(fd, VersionReply("", "404 Not Found"));
        }) {}
  void Serve(const std::string& body, bool notFound = false) {
    std::lock_guard<std::mutex> lock(textLock);
    text = body;
    missing = notFound;
  }
  std::wstring ListAddress() { return sonvera::win32::Utf8ToWide(server.Url("/list/Stations.xml")); }
  std::mutex textLock;
  std::string text;
  bool missing = false;
  std::atomic<bool> hold{false};
  std::atomic<int> requests{0};
  sonvera::inet::testing::LoopbackServer server;
};

class SectionUpdateTest : public WebradioStationsPageTest {
 protected:
  void SetUp() override {
    WebradioStationsPageTest::SetUp();
    g_stationUpdates = 0;
    CStationManager::SetUpdateDialogRunner(&CountingUpdateDialog);
  }
  void TearDown() override {
    for (int i = 0; i < 500 && CStationManager::GetInstance()->IsCheckingVersion(); ++i) Pump();
    CStationManager::SetUpdateDialogRunner(nullptr);
    WebradioStationsPageTest::TearDown();
  }
  void Click() { section->GetButtonDialog()->OnButtonClicked(); }
  // Until the check ended and its answer, if any, reached the GUI thread.
  void AwaitCheck() {
    PumpUntil([] { return !CStationManager::GetInstance()->IsCheckingVersion(); }, 25000);
    PumpUntil([] { return false; }, 150);
  }
};

TEST_F(SectionUpdateTest, WithoutAStationListAddressTheListsAreNotAvailable) {
  ASSERT_TRUE(CStationManager::GetInstance()->GetStationListUrl().empty());
  Click();
  EXPECT_FALSE(CStationManager::GetInstance()->IsCheckingVersion()) << "no address, no check";
  AwaitCheck();
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], kStationListsNotAvailable);
  EXPECT_EQ(g_stationUpdates.load(), 0);
}

// "Aktualisieren" reads the version file beside the list's address on the
// manager's worker, then answers its offer as the user asked for it: the
// current list is 2 - 5.
TEST_F(SectionUpdateTest, TheButtonChecksTheVersionOnAWorkerAndAnswersWhatItReads) {
  VersionService service;
  CStationManager* stations = CStationManager::GetInstance();
  stations->SetStationListUrl(service.ListAddress());
  const struct {
    const char* file;  // the version file, null for none (404)
    int answer;
    const wchar_t* message;  // the start of the one message, null for none
    bool updates;
  } cases[] = {
      {"Orvel Version Webradio-File\n2-6", IDNO, nullptr, true},  // newer: the update at once
      {"Orvel Version Webradio-File\n2-5", IDNO, L"Die Sender sind auf dem aktuellsten", false},
      {"Orvel Version Webradio-File\r\n2-4\r\n", IDYES, L"Die Sender sind auf dem aktuellsten", true},
      {"Orvel Version Webradio-File\n3-9", IDYES, nullptr, false},  // another main version
      {"Stations 2-6", IDYES, kStationListVersionUnavailable, false},
      {nullptr, IDYES, kStationListVersionUnavailable, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file != nullptr ? c.file : "(no file)");
    service.Serve(c.file != nullptr ? c.file : "", c.file == nullptr);
    g_messages.clear();
    g_answer = c.answer;
    const int updatesBefore = g_stationUpdates, requestsBefore = service.requests;
    Click();
    AwaitCheck();
    EXPECT_EQ(service.requests - requestsBefore, 1) << "one version request per click";
    if (c.message == nullptr) {
      EXPECT_TRUE(g_messages.empty());
    } else {
      ASSERT_EQ(g_messages.size(), 1u);
      EXPECT_EQ(g_messages[0].rfind(c.message, 0), 0u) << std::string(g_messages[0].begin(), g_messages[0].end());
    }
    EXPECT_EQ(g_stationUpdates - updatesBefore, c.updates ? 1 : 0);
  }
}

TEST_F(SectionUpdateTest, TheGuiThreadDoesNotWaitForTheServerAndAClickMeanwhileAsksNoSecondTime) {
  VersionService service;
  service.Serve("Orvel Version Webradio-File\n2-6");
  service.hold = true;
  CStationManager::GetInstance()->SetStationListUrl(service.ListAddress());
  const auto begin = std::chrono::steady_clock::now();
  Click();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(500)) << "the GUI thread waited";
  ASSERT_TRUE(PumpUntil([&] { return service.requests.load() == 1; }));
  Click();  // the check under way is kept
  PumpUntil([] { return false; }, 100);
  EXPECT_TRUE(CStationManager::GetInstance()->IsCheckingVersion());
  EXPECT_EQ(g_stationUpdates.load(), 0);
  service.server.Release();
  AwaitCheck();
  EXPECT_EQ(service.requests.load(), 1);
  EXPECT_EQ(g_stationUpdates.load(), 1) << "the offer is answered once";
  EXPECT_TRUE(g_messages.empty());
}

// With the stations page open the page answers the offer, and only the
// page: the question comes once.
TEST_F(SectionUpdateTest, AnOpenStationsPageAnswersTheButtonsOfferAlone) {
  CTabViewWebradioStations* page = OpenPage();
  ASSERT_NE(page, nullptr);
  VersionService service;
  service.Serve("Orvel Version Webradio-File\n2-5");
  CStationManager::GetInstance()->SetStationListUrl(service.ListAddress());
  g_answer = IDYES;
  Click();
  AwaitCheck();
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].rfind(L"Die Sender sind auf dem aktuellsten", 0), 0u);
  EXPECT_EQ(g_stationUpdates.load(), 1);
}

}  // namespace

// The browser's filter confirmed in the live options: the open page lists
// only the stations it lets through, and all of them again when it is
// reset.
TEST_F(WebradioStationsPageTest, TheOpenPageFollowsTheStationFilter) {
  CTabViewWebradioStations* page = OpenPage();
  ASSERT_NE(page, nullptr);
  CWebRadioExplorerListbox* list = page->GetStationList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(Rows(list), (std::vector<std::wstring>{L"Favoriten", L"Rock", L"Klassik Welle"}));
  CStationManager* stations = CStationManager::GetInstance();
  CWebRadioOptions options = stations->GetOptions();
  const CWebRadioOptions before = options;
  options.RadioFormatList.RemoveAll();
  options.RadioFormatList.Add(CRadioDef::eKindMP3);
  stations->SetOptions(options);
  EXPECT_TRUE(PumpUntil([&] { return Rows(list).size() == 2; }))
      << "the OGG station is still listed";
  EXPECT_EQ(Rows(list), (std::vector<std::wstring>{L"Favoriten", L"Rock"}));
  list->ShowFolder(G(L"{10000000-0000-0000-0000-000000000001}"));
  EXPECT_EQ(Rows(list), (std::vector<std::wstring>{L"..", L"Klassik-Rock", L"Rock Antenne"}));
  options.RadioFormatList.RemoveAll();
  options.RadioFormatList.Add(CRadioDef::eKindOGG);
  stations->SetOptions(options);
  EXPECT_TRUE(PumpUntil([&] { return Rows(list).size() == 2; }));
  EXPECT_EQ(Rows(list), (std::vector<std::wstring>{L"..", L"Klassik-Rock"}));
  stations->SetOptions(before);
  EXPECT_TRUE(PumpUntil([&] { return Rows(list).size() == 3; }));
  EXPECT_EQ(Rows(list), (std::vector<std::wstring>{L"..", L"Klassik-Rock", L"Rock Antenne"}));
}

// The web-radio pages' browse entries are keyed by the navigator node they
// were made for.
TEST(WebradioBrowseInfo, AnEntryIsTheSameKeyOnlyForItsOwnNode) {
  int node = 0, other = 0;
  auto* key = reinterpret_cast<CNavigatorTreeNode*>(&node);
  CWebSenderBrowserInfo place(nullptr, key, GUID{}, L"Rock");
  CWebTabBrowserInfo jobs(nullptr, 2963, L"Geplante Timer-Aufnahmen", key);
  for (const CBFITabView* entry : std::initializer_list<const CBFITabView*>{&place, &jobs}) {
    const bool sender = entry == &place;
    auto same = [&](const void* k) {
      return sender ? place.IsSameKey(k) : jobs.IsSameKey(k);
    };
    EXPECT_TRUE(same(&node));
    EXPECT_FALSE(same(&other));
    EXPECT_FALSE(same(nullptr));
  }
  CWebSenderBrowserInfo unkeyed(nullptr, nullptr);
  EXPECT_FALSE(unkeyed.IsSameKey(nullptr));
}
