// The tab container under the headless window layer: pages chosen by the
// nodes of a fake navigator and made once each, the history's back and
// forward through the owner, the events to the container's listeners in
// order, the main controller's active list, the splitter boxes' state, the
// record commands and the plain page of kinds without a page.
#include "navigation/tabs/TabContainer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "appgui/ActiveKeyboardTarget.h"
#include "appgui/BrowseHistoryList.h"
#include "appgui/KeyboardHandlerBase.h"
#include "config/CRMCounterTable.h"
#include "mainwindow/JorvoMain.h"
#include "navigation/navigator/NavigatorTree.h"
#include "navigation/navigator/NavigatorTreeNode.h"
#include "navigation/tabs/TabView.h"
#include "navigation/tabs/TabViewNotAvailable.h"
#include "platform/mfc/AfxWin.h"
#include "views/core/BFITabView.h"

namespace {

// Puts a real CTabContainer between fakes. Select sends a Node through SelectionChanged; the
// container finds or makes the FakePage for it through the installed factory, and the page's
// ShowNode adds an Entry to the Owner's history. Going back or forward reaches Owner::Browse,
// which hands the entry to BrowseTo and so to the page's RestoreBrowseInfo. Listener notes what
// the container passes on, and g_log, which outlives the pages, tells the order of their deletion.
// The variable here chooses the headless window layer unless the environment already holds a
// value.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// Takes the thread that builds it as the application's thread. The fixture builds it once and
// never deletes it, so it lasts through all tests of the suite.
class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};

// A tree node that also names a page kind through its second base; a plain CNavigatorTreeNode
// lacks that base and leads to no page. For library nodes the source decides further: 2972 leads
// to the library page, 2974 to the recordings and 0 nowhere. With shown == false it plays a
// section header.
class Node : public CNavigatorTreeNode, public ITabPageNode {
 public:
  explicit Node(ETabPageNode kind, int source = 2972, bool shown = true)
      : m_kind(kind), m_source(source), m_shown(shown) {}
  ETabPageNode GetTabPageNode() const override { return m_kind; }
  int GetLibrarySourceListId() const override { return m_source; }
  bool HasTabView() override { return m_shown; }

 private:
  ETabPageNode m_kind;
  int m_source;
  bool m_shown;
};

// The smallest history entry. Its owner is the page that is to restore it; with a null owner the
// container has nobody to hand it to.
class Entry : public CBFITabView {
 public:
  Entry(CTabView* owner, const wchar_t* name) : CBFITabView(owner), m_name(name) {}
  int GetKind() const override { return 2972; }
  OvOSAL::OvString GetDisplayName() const override { return m_name; }
  void SetDisplayName(const wchar_t* name) override { m_name = name; }

 private:
  OvOSAL::OvString m_name;
};

// What every fake page did, in order, by page name.
std::vector<std::wstring> g_log;

// A page that does nothing but record. Its counters and lists tell what the container asked of it,
// and its Raise methods send events the way a real page would, to whoever is registered as
// listener at that moment.
class FakePage : public CTabView {
 public:
  FakePage(IBrowseHistoryListener* owner, CWnd* parent, const wchar_t* name, int listId, bool sidePane = false)
      : CTabView(owner, CTabContainer::IDD, parent), name(name), listId(listId), sidePane(sidePane) {}
  // Logged to the file-wide list because the page's own members are gone once the order of
  // deletion can be checked.
  ~FakePage() override { g_log.push_back(name + L".gone"); }
  int GetDialogTemplateId() const override { return static_cast<int>(CTabContainer::IDD); }
  OvOSAL::OvString GetLayoutFile() const override { return OvOSAL::OvString(); }
  void ShowNode(CNavigatorTreeNode* node) override {
    shown.push_back(node);
    // A page records where it is, as the real pages do.
    auto* entry = new Entry(this, name.c_str());
    // The page gives up its own reference right after this; from then on the history has to keep
    // the entry alive for going back.
    AddToHistory(entry);
    entry->Release();
  }
  void RestoreBrowseInfo(CBFITabView* entry) override {
    // Adds nothing to the history, unlike ShowNode; otherwise each step back would lengthen the
    // list being walked.
    restored.push_back(static_cast<const wchar_t*>(entry->GetDisplayName()));
  }
  int GetListId() override { return listId; }
  bool HasSidePane() override { return sidePane; }
  int IsSidePaneShown() override { return sidePaneShown; }
  void ShowSidePane(int state) override { sidePaneShown = state; }
  void ShowSplitterCheck(bool show, bool which) override {
    // The flag names the box: true is box 1, false box 2. Showing box 2 on the library page logs
    // "library.show2=1".
    g_log.push_back(name + L".show" + (which ? L"1=" : L"2=") + (show ? L"1" : L"0"));
  }
  void SetSplitterCheck(bool checked, bool which) override {
    g_log.push_back(name + L".check" + (which ? L"1=" : L"2=") + (checked ? L"1" : L"0"));
  }
  bool HandleRecord() override {
    // A second call also ends the recording, but without counting a stop, so the stops counter
    // shows whether StopRecording was the way taken.
    recording = !recording;
    return true;
  }
  bool IsRecording() override { return recording; }
  bool StopRecording() override {
    recording = false;
    ++stops;
    return true;
  }
  bool LoadSettings() override {
    // Counts the calls because the container is expected to load a new page's settings a second
    // time.
    ++loads;
    return true;
  }
  // Raises the page's events to its listeners (the container while active).
  void RaiseSplitter(bool first) {
    CListenerAccu<ITabView>::CGuardedWalk walk(*this);
    for (ITabView* l : walk) l->OnSplitterCheckClicked(first);
  }
  void RaiseList() {
    CListenerAccu<ITabView>::CGuardedWalk walk(*this);
    for (ITabView* l : walk) l->OnListActivated(nullptr, nullptr);
  }
  void RaiseTouch(int flag, int argument) {
    CListenerAccu<ITabView>::CGuardedWalk walk(*this);
    for (ITabView* l : walk) l->OnTouchViewRequested(flag, argument);
  }

  std::wstring name;
  int listId;
  bool sidePane;
  int sidePaneShown = 0;
  bool recording = false;
  int stops = 0;
  int loads = 0;
  std::vector<CNavigatorTreeNode*> shown;
  std::vector<std::wstring> restored;
};

// The main window's part: its history, and browsing an entry brings its
// page back through the container.
class Owner : public IBrowseHistoryListener {
 public:
  // The container is null before SetUp has made it and again from the start of TearDown; a request
  // in those phases does nothing.
  void Browse(CBrowseFileInfo* entry) override {
    if (container != nullptr) container->BrowseTo(entry);
  }
  CBrowseHistoryList* GetHistory() override { return &history; }
  CBrowseHistoryList history;
  CTabContainer* container = nullptr;
};

class Listener : public ITabViewContainerListener {
 public:
  void OnSidePaneState(CTabContainer*, bool available, bool shown, const wchar_t* caption) override {
    // Two digits, available then shown, and the caption: "side 10 Empfehlungen" is a pane that
    // exists but is closed. A null caption is written out so that it differs from an empty one.
    events.push_back(std::wstring(L"side ") + (available ? L"1" : L"0") + (shown ? L"1" : L"0") + L" " +
                     (caption != nullptr ? caption : L"(null)"));
  }
  void OnSplitterCheckClicked(bool first) override { events.push_back(first ? L"splitter 1" : L"splitter 2"); }
  void OnListActivated(CJorvoBaseListbox*, IPlaylist*) override { events.push_back(L"list"); }
  void OnTouchViewRequested(int flag, int argument) override {
    events.push_back(L"touch " + std::to_wstring(flag) + L"," + std::to_wstring(argument));
  }
  std::vector<std::wstring> events;
};

// Asks the process-wide main controller, whose value carries over from one test to the next. The
// tests therefore select a page before they compare.
int ActiveListId() { return CJorvoMain::GetInstance()->GetActivePlaylistId(); }

class TabContainerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static TestApp* app = new TestApp;
    (void)app;
  }
  void SetUp() override {
    // The pages of the previous test logged their deletion in its TearDown, after its checks.
    g_log.clear();
    ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Main", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr,
                               nullptr));
    frame.ShowWindow(SW_SHOW);
    // Left, top, right and bottom, so the container is 600 wide and 400 high.
    const RECT rect{10, 20, 610, 420};
    container = CreateTabContainer(&frame, 6777, rect, &owner, nullptr);
    ASSERT_NE(container, nullptr);
    owner.container = container.get();
    container->AddListener(&listener);
  }
  void TearDown() override {
    // Cleared first, so that nothing the dying container sets off can come back to it through
    // Browse. The frame, the owner and the listener are still alive while it goes.
    owner.container = nullptr;
    container.reset();
    frame.DestroyWindow();
  }
  // A factory that makes a fake page and counts how often it was asked.
  void Install(ETabPage kind, const wchar_t* name, int listId, bool sidePane = false) {
    // The lambda keeps the name as a bare pointer, so callers must pass a literal or other text
    // that lives as long as the factory.
    container->SetPageFactory(kind, [this, name, listId, sidePane](IBrowseHistoryListener* pageOwner,
                                                                   CTabContainer* parent) {
      ++made[name];
      return std::make_unique<FakePage>(pageOwner, parent, name, listId, sidePane);
    });
  }
  // Null in two cases: the page has not been made, or it is not a FakePage but the plain
  // substitute.
  FakePage* Page(ETabPage kind) { return dynamic_cast<FakePage*>(container->FindPage(kind)); }
  // Passes the tree because library nodes find no page without it; the node left behind is always
  // given as null.
  void Select(Node& node) { container->SelectionChanged(&tree, nullptr, &node); }

  CWnd frame;
  CNavigatorTree tree;  // only named by the events, never shown
  Owner owner;
  Listener listener;
  std::unique_ptr<CTabContainer> container;
  std::map<std::wstring, int> made;
};

TEST_F(TabContainerTest, TheCreationFunctionPlacesTheContainerAndPagesFillIt) {
  EXPECT_EQ(container->GetDlgCtrlID(), 6777);
  EXPECT_EQ(container->GetParent(), &frame);
  RECT rect{};
  container->GetWindowRect(&rect);
  // GetWindowRect answers in screen coordinates. Converting to the frame's client area takes out
  // its position, caption and border, so the result can be compared with the rectangle given at
  // creation.
  frame.ScreenToClient(&rect);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 20);
  EXPECT_EQ(rect.right - rect.left, 600);
  EXPECT_EQ(rect.bottom - rect.top, 400);

  Install(ETabPage::eExplorer, L"explorer", 2950);
  Node explorer(ETabPageNode::eExplorer);
  Select(explorer);
  ASSERT_NE(Page(ETabPage::eExplorer), nullptr);
  RECT page{};
  Page(ETabPage::eExplorer)->GetWindowRect(&page);
  // The page is measured against the container, where it should start at 0, 0 and fill all 600 by
  // 400.
  container->ScreenToClient(&page);
  EXPECT_EQ(page.left, 0);
  EXPECT_EQ(page.top, 0);
  EXPECT_EQ(page.right, 600);
  EXPECT_EQ(page.bottom, 400);
  // A new size of the container reaches the active page.
  container->MoveWindow(0, 0, 300, 200);
  Page(ETabPage::eExplorer)->GetWindowRect(&page);
  // This rectangle stays in screen coordinates, so the size is compared and not the position.
  EXPECT_EQ(page.right - page.left, 300);
  EXPECT_EQ(page.bottom - page.top, 200);
}

TEST_F(TabContainerTest, NodesSelectTheirPagesWhichAreMadeOnceEachAndOnlyTheActiveOneIsShown) {
  Install(ETabPage::eLibrary, L"library", 2972);
  Install(ETabPage::eExplorer, L"explorer", 2950);
  Install(ETabPage::eCD, L"cd", 2973);
  // Two library nodes and two CD nodes: each pair shares a page, which shows that pages go by kind
  // and not by node.
  Node library(ETabPageNode::eLibrary), rock(ETabPageNode::eLibrary), explorer(ETabPageNode::eExplorer);
  Node drive(ETabPageNode::eCD), folder(ETabPageNode::eFolderCD);

  // The counters belong to the process, so their rise is checked and not their value.
  const int db = g_crmGUI_Tree_Item_DB.GetValue();
  const int cd = g_crmGUI_Tree_Item_CD.GetValue();
  const int cdFolder = g_crmGUI_Tree_Item_Folder_CD.GetValue();

  Select(library);
  FakePage* libraryPage = Page(ETabPage::eLibrary);
  ASSERT_NE(libraryPage, nullptr);
  EXPECT_EQ(container->GetActiveView(), libraryPage);
  EXPECT_EQ(libraryPage->loads, 2);  // once by the dialog, once by the container right after
  Select(explorer);
  Select(rock);
  Select(drive);
  Select(folder);
  Select(library);

  // Six selections, three pages: coming back to a kind finds the page made before.
  EXPECT_EQ(made, (std::map<std::wstring, int>{{L"library", 1}, {L"explorer", 1}, {L"cd", 1}}));
  EXPECT_EQ(libraryPage->shown, (std::vector<CNavigatorTreeNode*>{&library, &rock, &library}));
  EXPECT_EQ(Page(ETabPage::eCD)->shown, (std::vector<CNavigatorTreeNode*>{&drive, &folder}));
  // Three selections fell on library nodes (library, rock, library), hence +3. Drive and folder
  // share the CD page but have a counter each, hence +1 and +1.
  EXPECT_EQ(g_crmGUI_Tree_Item_DB.GetValue(), db + 3);
  EXPECT_EQ(g_crmGUI_Tree_Item_CD.GetValue(), cd + 1);
  EXPECT_EQ(g_crmGUI_Tree_Item_Folder_CD.GetValue(), cdFolder + 1);

  EXPECT_TRUE(libraryPage->IsWindowVisible());
  EXPECT_FALSE(Page(ETabPage::eExplorer)->IsWindowVisible());
  EXPECT_FALSE(Page(ETabPage::eCD)->IsWindowVisible());
}

TEST_F(TabContainerTest, LibraryNodesGoByTheirSourceAndNeedTheNavigator) {
  Install(ETabPage::eLibrary, L"library", 2972);
  Install(ETabPage::eRecordings, L"recordings", 2974);
  // Same node kind, three sources: 2974, 0 and the default 2972.
  Node recordings(ETabPageNode::eLibrary, 2974), noSource(ETabPageNode::eLibrary, 0), library(ETabPageNode::eLibrary);

  Select(recordings);
  EXPECT_EQ(container->GetActiveView(), Page(ETabPage::eRecordings));
  EXPECT_EQ(Page(ETabPage::eLibrary), nullptr);
  // Source 0 matches neither page, so the recordings stay active instead of the library being
  // taken as a fallback.
  Select(noSource);
  EXPECT_EQ(container->GetActiveView(), Page(ETabPage::eRecordings));
  // Without the navigator a library node has no page.
  container->SelectionChanged(nullptr, nullptr, &library);
  EXPECT_EQ(Page(ETabPage::eLibrary), nullptr);
  EXPECT_EQ(container->GetActiveView(), Page(ETabPage::eRecordings));
}

TEST_F(TabContainerTest, KindsWithoutPageGetThePlainPageAndOtherNodesChangeNothing) {
  Install(ETabPage::eExplorer, L"explorer", 2950);
  Node explorer(ETabPageNode::eExplorer);
  Select(explorer);
  // Starting from a list other than 0 makes the 0 expected below a real change.
  ASSERT_EQ(ActiveListId(), 2950);

  struct Case {
    ETabPageNode node;
    ETabPage page;
  };
  // None of these page kinds has a factory installed. The node and page kinds need not have the
  // same name: the portable folder node leads to the portable page.
  const Case cases[] = {
      {ETabPageNode::eOnline, ETabPage::eOnline},           {ETabPageNode::ePlaylist, ETabPage::ePlaylist},
      {ETabPageNode::eFolderPortable, ETabPage::ePortable}, {ETabPageNode::eBurn, ETabPage::eBurn},
      {ETabPageNode::eWebradioJobs, ETabPage::eWebradioJobs}, {ETabPageNode::eBrimset, ETabPage::eBrimset},
      {ETabPageNode::eLibrary, ETabPage::eLibrary},
  };
  for (const Case& c : cases) {
    Node node(c.node);
    Select(node);
    auto* plain = dynamic_cast<CTabViewNotAvailable*>(container->GetActiveView());
    ASSERT_NE(plain, nullptr) << static_cast<int>(c.node);
    EXPECT_EQ(plain, container->FindPage(c.page));
    EXPECT_EQ(plain->GetPageKind(), c.page);
    EXPECT_EQ(plain->GetShownNode(), &node);
    // The node ends with this pass of the loop while the plain page lives on in the container, so
    // the page is given null in its place. The text must stand without a node too.
    plain->ShowNode(nullptr);
    CString text;
    plain->GetTextControl().GetWindowText(text);
    EXPECT_STREQ(static_cast<const wchar_t*>(text), L"Diese Ansicht ist noch nicht verfügbar.");
    EXPECT_TRUE(plain->GetTextControl().IsWindowVisible());
    // No list behind it: the main controller's active list is none.
    EXPECT_EQ(ActiveListId(), 0);
  }

  // A node of no page kind, a section header and no node at all keep the
  // active page.
  Select(explorer);
  // Lacks the ITabPageNode base, so there is no page kind to ask it for.
  CNavigatorTreeNode plainNode;
  container->SelectionChanged(&tree, nullptr, &plainNode);
  // Has a page kind, but its HasTabView answers false, and that alone must keep the page from
  // changing.
  Node header(ETabPageNode::eOnline, 0, /*shown=*/false);
  container->SelectionChanged(&tree, nullptr, &header);
  container->SelectionChanged(&tree, nullptr, nullptr);
  EXPECT_EQ(container->GetActiveView(), Page(ETabPage::eExplorer));
  EXPECT_EQ(ActiveListId(), 2950);
  EXPECT_EQ(made[L"explorer"], 1);
}

TEST_F(TabContainerTest, TheActivePagesListBecomesTheMainControllersActiveList) {
  Install(ETabPage::eLibrary, L"library", 2972);
  Install(ETabPage::eWebradioStations, L"stations", 2962);
  Install(ETabPage::ePortable, L"portable", 2971);
  Node library(ETabPageNode::eLibrary), stations(ETabPageNode::eWebradioStations), player(ETabPageNode::ePortable);
  // The list comes from the page's GetListId and not from the node: all three nodes carry the
  // default source 2972, yet the stations give 2962 and the portable player 2971.
  Select(stations);
  EXPECT_EQ(ActiveListId(), 2962);
  Select(player);
  EXPECT_EQ(ActiveListId(), 2971);
  Select(library);
  EXPECT_EQ(ActiveListId(), 2972);
  // The main controller activates another list; choosing the node of the
  // active page again does not activate the page's list anew.
  CJorvoMain::ActivatePlaylist(2951);
  Select(library);
  EXPECT_EQ(ActiveListId(), 2951);
}

TEST_F(TabContainerTest, ListenersHearSidePaneStatesAndTheActivePagesEventsInOrder) {
  Install(ETabPage::eLibrary, L"library", 2972, /*sidePane=*/true);
  Install(ETabPage::eExplorer, L"explorer", 2950);
  Node library(ETabPageNode::eLibrary), explorer(ETabPageNode::eExplorer);

  Select(library);
  FakePage* libraryPage = Page(ETabPage::eLibrary);
  libraryPage->RaiseSplitter(true);
  libraryPage->RaiseList();
  libraryPage->RaiseTouch(1, 7);
  // Reaches the active page and is reported to the listeners as "side 11 (null)", as only an
  // activation brings the caption along.
  container->ShowSidePane(1);
  EXPECT_EQ(libraryPage->sidePaneShown, 1);
  EXPECT_EQ(container->IsSidePaneShown(), 1);
  EXPECT_TRUE(container->ActiveHasSidePane());
  Select(library);  // again: no new activation
  Select(explorer);
  container->ShowSidePane(1);  // the explorer has no side pane: nothing
  EXPECT_EQ(container->IsSidePaneShown(), 0);
  // The library page is no longer heard; the explorer is.
  libraryPage->RaiseSplitter(false);
  Page(ETabPage::eExplorer)->RaiseSplitter(false);
  Select(library);

  // The last entry reads 11 where the first read 10: the library page kept its pane open while the
  // explorer was active. Selecting the library twice in a row and asking the explorer for a pane
  // left no entry.
  EXPECT_EQ(listener.events, (std::vector<std::wstring>{
                                 L"side 10 Empfehlungen", L"splitter 1", L"list", L"touch 1,7", L"side 11 (null)",
                                 L"side 00 (null)", L"splitter 2", L"side 11 Empfehlungen"}));
}

TEST_F(TabContainerTest, BackAndForwardThroughTheOwnersHistoryBringThePagesBack) {
  Install(ETabPage::eLibrary, L"library", 2972);
  Install(ETabPage::eExplorer, L"explorer", 2950);
  Install(ETabPage::eOnline, L"online", 2978);
  Node library(ETabPageNode::eLibrary), explorer(ETabPageNode::eExplorer), online(ETabPageNode::eOnline);
  Select(library);
  Select(explorer);
  Select(online);
  // One entry per ShowNode, in the order library, explorer, online, with the online one current.
  ASSERT_EQ(owner.history.GetCount(), 3);
  FakePage* onlinePage = Page(ETabPage::eOnline);

  // The result is 1 when an entry was reached and 0 when there is none in that direction. The page
  // is not changed by GoBack itself but by way of Owner::Browse and the container.
  EXPECT_EQ(onlinePage->GoBack(), 1);
  EXPECT_EQ(container->GetActiveView(), Page(ETabPage::eExplorer));
  EXPECT_EQ(ActiveListId(), 2950);
  EXPECT_EQ(Page(ETabPage::eExplorer)->GoBack(), 1);
  EXPECT_EQ(container->GetActiveView(), Page(ETabPage::eLibrary));
  EXPECT_EQ(Page(ETabPage::eLibrary)->GoBack(), 0);  // at the first entry
  EXPECT_EQ(Page(ETabPage::eLibrary)->GoForward(), 1);
  EXPECT_EQ(Page(ETabPage::eExplorer)->GoForward(), 1);
  EXPECT_EQ(container->GetActiveView(), onlinePage);
  EXPECT_TRUE(onlinePage->IsWindowVisible());
  EXPECT_FALSE(Page(ETabPage::eLibrary)->IsWindowVisible());

  EXPECT_EQ(Page(ETabPage::eLibrary)->restored, (std::vector<std::wstring>{L"library"}));
  // Twice, once on the way back from online and once on the way forward from the library. The
  // failed step back at the first entry restored nothing.
  EXPECT_EQ(Page(ETabPage::eExplorer)->restored, (std::vector<std::wstring>{L"explorer", L"explorer"}));
  EXPECT_EQ(onlinePage->restored, (std::vector<std::wstring>{L"online"}));

  // An entry of no page (its page gone) is nobody's to restore, and one of
  // a page of the main window's other container is not this one's.
  auto* orphan = new Entry(nullptr, L"orphan");
  container->BrowseTo(orphan);
  orphan->Release();
  // Shares the owner but has the frame as parent, so it is not among the container's pages and its
  // entry must be left alone.
  FakePage other(&owner, &frame, L"other", 2950);
  ASSERT_TRUE(other.CreatePage());
  auto* foreign = new Entry(&other, L"foreign");
  container->BrowseTo(foreign);
  foreign->Release();
  EXPECT_EQ(container->GetActiveView(), onlinePage);
  EXPECT_EQ(onlinePage->restored.size(), 1u);
  EXPECT_TRUE(other.restored.empty());
  EXPECT_EQ(other.GetParent(), &frame);
  other.DestroyWindow();
}

TEST_F(TabContainerTest, TheContainerDeletesItsPagesInItsOrderTheLibrarysLast) {
  // The source matters for the first two rows, which have the same node kind and are told apart by
  // 2972 and 2974.
  const struct {
    ETabPage page;
    ETabPageNode node;
    int source;
    const wchar_t* name;
  } kinds[] = {
      {ETabPage::eLibrary, ETabPageNode::eLibrary, 2972, L"library"},
      {ETabPage::eRecordings, ETabPageNode::eLibrary, 2974, L"recordings"},
      {ETabPage::eExplorer, ETabPageNode::eExplorer, 0, L"explorer"},
      {ETabPage::eOnline, ETabPageNode::eOnline, 0, L"online"},
      {ETabPage::ePlaylist, ETabPageNode::ePlaylist, 0, L"playlist"},
      {ETabPage::ePortable, ETabPageNode::ePortable, 0, L"portable"},
      {ETabPage::eBurn, ETabPageNode::eBurn, 0, L"burn"},
      {ETabPage::eCD, ETabPageNode::eCD, 0, L"cd"},
      {ETabPage::eWebradioStations, ETabPageNode::eWebradioStations, 0, L"stations"},
      {ETabPage::eWebradioJobs, ETabPageNode::eWebradioJobs, 0, L"jobs"},
      {ETabPage::eBrimset, ETabPageNode::eBrimset, 0, L"brimset"},
  };
  for (const auto& kind : kinds) {
    Install(kind.page, kind.name, 1);
    Node node(kind.node, kind.source);
    Select(node);
  }
  // Drops the splitter lines logged while the pages were activated.
  g_log.clear();
  // Done here and not left to TearDown, so that the log can still be checked; TearDown then resets
  // an empty pointer.
  container.reset();
  std::vector<std::wstring> gone;
  // Keeps the lines ending in ".gone", which is five characters long: "cd.gone" has seven and is
  // compared from position 2. The size test comes first so that the subtraction cannot wrap.
  for (const std::wstring& line : g_log)
    if (line.size() > 5 && line.compare(line.size() - 5, 5, L".gone") == 0) gone.push_back(line);
  // The table above read from the bottom up, which in this test is also the reverse of the order
  // in which the pages were made.
  EXPECT_EQ(gone, (std::vector<std::wstring>{L"brimset.gone", L"jobs.gone", L"stations.gone", L"cd.gone",
                                             L"burn.gone", L"portable.gone", L"playlist.gone", L"online.gone",
                                             L"explorer.gone", L"recordings.gone", L"library.gone"}));
}

TEST_F(TabContainerTest, SplitterBoxesKeepTheirStateAcrossPageSwitches) {
  Install(ETabPage::eLibrary, L"library", 2972);
  Install(ETabPage::eExplorer, L"explorer", 2950);
  Node library(ETabPageNode::eLibrary), explorer(ETabPageNode::eExplorer);
  container->ShowSplitterCheck(true, true);   // before any page: kept only
  // Box 2 gets its check mark although it is never shown: being visible and being checked are kept
  // apart.
  container->SetSplitterCheck(true, false);
  Select(library);
  // With a page active the change is passed to it at once, and it is also kept for the next page.
  container->SetSplitterCheck(true, true);
  Select(explorer);
  EXPECT_TRUE(container->IsSplitterCheckVisible(true));
  EXPECT_FALSE(container->IsSplitterCheckVisible(false));
  // An activation sends box 2 before box 1, and for each first the visibility, then the check. The
  // library still gets check1=0 and then the later change to 1; the explorer gets 1 straight away.
  EXPECT_EQ(g_log, (std::vector<std::wstring>{
                       L"library.show2=0", L"library.check2=1", L"library.show1=1", L"library.check1=0",
                       L"library.check1=1",
                       L"explorer.show2=0", L"explorer.check2=1", L"explorer.show1=1", L"explorer.check1=1"}));
}

TEST_F(TabContainerTest, ARecordingStartedOnOnePageIsStoppedWhileAnotherIsActive) {
  Install(ETabPage::eWebradioStations, L"stations", 2962);
  Install(ETabPage::eLibrary, L"library", 2972);
  Node stations(ETabPageNode::eWebradioStations), library(ETabPageNode::eLibrary);
  EXPECT_FALSE(container->HandleRecord());  // no page
  Select(stations);
  EXPECT_TRUE(container->HandleRecord());
  EXPECT_TRUE(container->IsRecording());
  Select(library);
  EXPECT_TRUE(container->IsRecording());
  // The library is active, but the stations are recording, so this command ends that recording and
  // starts none on the library.
  EXPECT_TRUE(container->HandleRecord());
  // Exactly one stop shows that StopRecording was called; ending it through the page's own
  // HandleRecord would leave this at 0.
  EXPECT_EQ(Page(ETabPage::eWebradioStations)->stops, 1);
  EXPECT_FALSE(Page(ETabPage::eWebradioStations)->recording);
  EXPECT_FALSE(Page(ETabPage::eLibrary)->recording);
  EXPECT_FALSE(container->IsRecording());
  // Nothing is recording any more, so there is nothing to stop and the answer is false.
  EXPECT_FALSE(container->StopRecording());
  // The next record command goes to the active page again.
  EXPECT_TRUE(container->HandleRecord());
  EXPECT_TRUE(Page(ETabPage::eLibrary)->recording);
  EXPECT_TRUE(container->StopRecording());
  EXPECT_FALSE(container->IsRecording());
}

TEST_F(TabContainerTest, APageThatCannotBeMadeActivatesNothingAndIsTriedAgain) {
  Install(ETabPage::eExplorer, L"explorer", 2950);
  Node explorer(ETabPageNode::eExplorer), online(ETabPageNode::eOnline), burn(ETabPageNode::eBurn);
  Select(explorer);
  int attempts = 0;
  container->SetPageFactory(ETabPage::eOnline, [&attempts](IBrowseHistoryListener*, CTabContainer*)
                                                   -> std::unique_ptr<CTabView> {
    ++attempts;
    // The exception has to end inside the container; if it got out of SelectionChanged the test
    // would fail here.
    throw std::bad_alloc();
  });
  // The other way to fail: a factory that returns no page, without an exception.
  container->SetPageFactory(ETabPage::eBurn,
                            [](IBrowseHistoryListener*, CTabContainer*) -> std::unique_ptr<CTabView> { return nullptr; });
  Select(online);
  Select(online);
  Select(burn);
  // One attempt per selection. A failure is not remembered, so a page that could not be made for
  // lack of memory gets another chance.
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(container->FindPage(ETabPage::eOnline), nullptr);
  EXPECT_EQ(container->FindPage(ETabPage::eBurn), nullptr);
  // The explorer is still active after three failures, so the old page may not be given up before
  // the new one exists.
  EXPECT_EQ(container->GetActiveView(), Page(ETabPage::eExplorer));
  EXPECT_EQ(listener.events.size(), 1u);  // the explorer's activation only
}

// A key target that handles no key; the usable flag lets a test withdraw its readiness to take
// keys.
class Target : public CActiveKeyboardTarget {
 public:
  bool OnTargetAction(UINT, UINT, UINT, BOOL, int) override { return false; }
  bool CanTakeKeys() override { return usable; }
  bool usable = true;
};

TEST_F(TabContainerTest, AnActivationLeavesTheKeysWithATargetThatCanTakeThem) {
  Install(ETabPage::eExplorer, L"explorer", 2950);
  Install(ETabPage::eOnline, L"online", 2978);
  CKeyboardHandlerBase keys;
  Target oldList, newList;
  keys.AddTarget(&oldList, 30);
  keys.AddTarget(&newList, 30);
  container->SetKeyboardHandler(&keys);
  Node explorer(ETabPageNode::eExplorer), online(ETabPageNode::eOnline);
  Select(explorer);
  keys.SetActiveTarget(&oldList);
  // The old page's list goes with its page.
  oldList.usable = false;
  // The active target now refuses the keys, so this activation has to look for another one and
  // finds newList, the one still usable.
  Select(online);
  EXPECT_EQ(keys.GetActiveTarget(), &newList);
  // The handler is local to this test, while the container lives until TearDown, so the container
  // must let go of it here.
  container->SetKeyboardHandler(nullptr);
}

}  // namespace
