// "Webradio" on a headless navigator and the page of the planned timer
// recordings it opens: the section's three nodes in their order, the
// refused section row, the job list's rows on the page, the page's buttons
// acting on the selected job, and the pages this program does not have.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "appgui/BrowseHistoryList.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "conversion/dialogs/JobListBox.h"
#include "conversion/tests/JobTestKind.h"
#include "navigation/navigator/WebradioNodes.h"
#include "navigation/navigator/tests/NavigatorTestSupport.h"
#include "navigation/tabs/TabContainer.h"
#include "navigation/tabs/TabViewNotAvailable.h"
#include "navigation/tabs/TabViewWebradioJobs.h"
#include "views/tests/FilesListTestSupport.h"

namespace {

// Empties the calling thread's queue and returns without blocking, so a caller waiting for posted
// work has to call it repeatedly.
void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

// Browse is a no-op, so browse requests end here; only the list, capped at 20 entries, is real.
class History : public IBrowseHistoryListener {
 public:
  History() { list.SetMaxCount(20); }
  void Browse(CBrowseFileInfo*) override {}
  CBrowseHistoryList* GetHistory() override { return &list; }
  CBrowseHistoryList list;
};

// Copies into a std::wstring so that EXPECT_EQ compares characters rather than pointers. The item
// must not be null.
std::wstring Text(COV_OVTLCViewItem* item) { return std::wstring(static_cast<LPCWSTR>(item->GetText())); }

class WebradioSectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::OleInitialize(nullptr);
    // Static because SetFactory gets its address and TearDown never withdraws it, so it has to
    // outlive every fixture.
    static fileslist_test::IniFactory factory;
    OvConfigurationManager::SetFactory(&factory);
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    manager = new COvAPCManagerGUIThread();
    manager->AddRef();
    ASSERT_TRUE(manager->CreateMessageWindow());
    SetGuiCallManager(manager);
    // Drops a list left by an earlier test before loading, so jobs do not carry over from one test
    // to the next.
    CJobList::DestroyInstance();
    CJobList::GetInstance()->LoadIfPending();
    RegisterWebradioSection();
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 600, nullptr,
                                nullptr));
    ASSERT_TRUE(tree.CreateFromLayout(&parent, 6776, RECT{0, 0, 260, 560}, nullptr, nullptr));
    tree.BuildSections();
    tree.ExpandSections(true);
    // The section is found by its type among the top-level rows, so the tree must be built first;
    // with no match the pointer stays null and the assertion stops the test.
    for (COV_OVTLCViewItem* c = tree.GetChildItem(nullptr); c != nullptr; c = tree.GetNextSiblingItem(c))
      if (auto* s = dynamic_cast<CNavigatorTreeWebradioToplevelNode*>(c)) section = s;
    ASSERT_NE(section, nullptr);
  }
  // Also runs when an assertion in SetUp failed, hence the checks for windows that may not exist.
  // The manager needs none, as it is created before the first assertion.
  void TearDown() override {
    if (container) {
      // The tree was given a raw pointer, so the container is unregistered before it is destroyed
      // and before the items are deleted.
      tree.RemoveListener(container.get());
      container->DestroyWindow();
      container.reset();
    }
    tree.DeleteAllItems();
    if (tree.GetSafeHwnd()) tree.DestroyWindow();
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
    // Delivers messages still queued from destroying the windows while the manager is alive.
    Pump();
    CJobList::DestroyInstance();
    // Cleared before the reference is released, so no global pointer to a dead manager remains.
    SetGuiCallManager(nullptr);
    manager->Shutdown();
    manager->Release();
    CSkinImageListMgr::SetErrorReporter(nullptr);
  }
  // Call this before selecting a node: the container hears of a selection only as the tree's
  // listener. The sole factory set here is the one for the jobs page.
  void OpenContainer() {
    container = CreateTabContainer(&parent, 1617, RECT{270, 0, 990, 560}, &history, nullptr);
    ASSERT_TRUE(container);
    container->SetPageFactory(ETabPage::eWebradioJobs, [](IBrowseHistoryListener* owner, CTabContainer* c) {
      return std::unique_ptr<CTabView>(new CTabViewWebradioJobs(owner, c));
    });
    tree.AddListener(container.get());
  }

  // Declared first, so it is destroyed last and the job kind stays registered for the fixture's
  // whole life.
  jobtest::TestKindRegistration kind;
  COvAPCManagerGUIThread* manager = nullptr;
  CWnd parent;
  CNavigatorTree tree;
  CNavigatorTreeWebradioToplevelNode* section = nullptr;
  // The container gets this object's address; being declared earlier, it outlives the container.
  History history;
  std::unique_ptr<CTabContainer> container;
};

TEST_F(WebradioSectionTest, TheSectionHoldsItsThreeNodesInOrder) {
  EXPECT_EQ(Text(section), L"Webradio");
  CString key;
  section->GetStateKey(key);
  EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(key)), L"WebradioNodes");
  EXPECT_FALSE(section->HasTabView());
  std::vector<std::wstring> names;
  for (COV_OVTLCViewItem* c = tree.GetChildItem(section); c != nullptr; c = tree.GetNextSiblingItem(c))
    names.push_back(Text(c));
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Alle Sender", L"Geplante Timer-Aufnahmen", L"Brimset"}));
  ASSERT_NE(section->GetJobsNode(), nullptr);
  EXPECT_EQ(section->GetJobsNode()->GetTabPageNode(), ETabPageNode::eWebradioJobs);
  EXPECT_TRUE(section->GetJobsNode()->HasTabView());
  // A row without a tab view refuses selection, which SelectNode reports as false.
  EXPECT_FALSE(tree.SelectNode(section));
}

TEST_F(WebradioSectionTest, ThePlannedRecordingsOpenTheJobListsPage) {
  auto* job = new jobtest::CTestJob();
  job->Station = L"Klassik";
  job->UseTimer = true;
  // Added before the page exists, so the page has to pick up jobs already in the list. The raw
  // pointer is used again below to see what the buttons did to this very object.
  CJobList::GetInstance()->AddTail(job);
  OpenContainer();
  ASSERT_TRUE(tree.SelectNode(section->GetJobsNode()));
  auto* page = dynamic_cast<CTabViewWebradioJobs*>(container->GetActiveView());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetListId(), 2961);
  CJobListBoxFlat* list = page->GetJobList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(page->GetListbox(2961), list);
  COV_OVTLCViewItem* row = list->GetChildItem(nullptr);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(Text(row), L"Sender: Aufnahme Klassik");
  // The page's buttons act on the selected row.
  list->SelectItem(row, true, false);
  ::SendMessageW(::GetDlgItem(page->GetSafeHwnd(), CTabViewWebradioJobs::IDC_BTN_START), BM_CLICK, 0, 0);
  // SendMessage returns only after the click was handled, so the result can be checked without
  // pumping.
  EXPECT_TRUE(job->IsStartRequested());
  ::SendMessageW(::GetDlgItem(page->GetSafeHwnd(), CTabViewWebradioJobs::IDC_BTN_PROPERTIES), BM_CLICK, 0, 0);
  EXPECT_EQ(job->edits, 1);
  // A job added later shows up.
  CJobList::GetInstance()->AddTail(new jobtest::CTestJob());
  // The new row may need messages to be dispatched first. Waits at most 200 rounds of 5 ms, about
  // a second, and stops as soon as a second row exists.
  for (int i = 0; i < 200 && list->GetNextSiblingItem(list->GetChildItem(nullptr)) == nullptr; ++i) {
    Pump();
    ::Sleep(5);
  }
  EXPECT_NE(list->GetNextSiblingItem(list->GetChildItem(nullptr)), nullptr);
}

TEST_F(WebradioSectionTest, StationsAndSongScanHaveNoPageYet) {
  OpenContainer();
  // The first child is "Alle Sender", by the order checked in the first test.
  COV_OVTLCViewItem* stations = tree.GetChildItem(section);
  ASSERT_TRUE(tree.SelectNode(dynamic_cast<CNavigatorTreeNode*>(stations)));
  auto* page = dynamic_cast<CTabViewNotAvailable*>(container->GetActiveView());
  ASSERT_NE(page, nullptr);
  // The substitute page still carries the kind that was asked for.
  EXPECT_EQ(page->GetPageKind(), ETabPage::eWebradioStations);
}

}  // namespace
