// The tab pages' base under the headless window layer: the browse history's
// back and forward with their usage counters, the page's listeners, the
// splitter check boxes, Enter and Escape, and the status text of a list.
#include "navigation/tabs/TabView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "appgui/BrowseHistoryList.h"
#include "appgui/JorvoBaseListbox.h"
#include "appgui/SkinImages.h"
#include "config/CRMBase.h"
#include "config/CRMCounterMaps.h"
#include "config/TextFormat.h"
#include "mainwindow/JorvoMain.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "views/core/BFITabView.h"

namespace res = sonvera::win32::res;

namespace {

// Set while statics are initialized, ahead of main and the first window. A value already in the
// environment wins because of the 0.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// The first template has both splitter boxes and a plain button, the second nothing at all, for
// pages that must do without the controls.
constexpr UINT kTemplateWithBoxes = 32790;
constexpr UINT kTemplateBare = 32791;

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};

// Resources stay registered for the life of the process, so a second call returns at once.
void RegisterTemplates() {
  static bool done = false;
  if (done) return;
  done = true;
  auto make = [](UINT id, std::vector<res::DialogItem> items) {
    res::Dialog d;
    d.style = WS_CHILD | DS_CONTROL;
    d.cx = 300;
    d.cy = 200;
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    d.items = std::move(items);
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(id), 0, res::BuildDialogTemplate(d));
  };
  // Button 4000 is there for its window handle: a test passes it along with the back command, as
  // this template has no back button of its own.
  make(kTemplateWithBoxes,
       {res::ChildControl(CTabView::IDC_CHK_SPLITTER_1, L"Button", L"1", WS_VISIBLE | BS_AUTOCHECKBOX, 5, 5, 40, 10),
        res::ChildControl(CTabView::IDC_CHK_SPLITTER_2, L"Button", L"2", WS_VISIBLE | BS_AUTOCHECKBOX, 5, 20, 40, 10),
        res::ChildControl(4000, L"Button", L"x", WS_VISIBLE | BS_PUSHBUTTON, 5, 40, 40, 12)});
  make(kTemplateBare, {});
}

// What the window layer would report as the message being handled: the
// test page records it, so that the usage counters can tell a click on the
// page's button from a menu command.
OvCRM::DispatchedMessage g_dispatched{};
// Outside WindowProc the record is all zero. A test that calls GoBack or GoForward directly
// therefore counts as another command and not as a button.
bool DispatchedSource(OvCRM::DispatchedMessage* message) {
  *message = g_dispatched;
  return true;
}

// Carries a kind and a name chosen by the test. The history tests add entries that agree in both,
// up to upper and lower case, to see them treated as equal.
class Entry : public CBFITabView {
 public:
  Entry(CTabView* owner, int kind, const wchar_t* name) : CBFITabView(owner), m_kind(kind), m_name(name) {}
  int GetKind() const override { return m_kind; }
  OvOSAL::OvString GetDisplayName() const override { return m_name; }
  void SetDisplayName(const wchar_t* name) override { m_name = name; }

 private:
  int m_kind;
  OvOSAL::OvString m_name;
};

class Owner : public IBrowseHistoryListener {
 public:
  void Browse(CBrowseFileInfo* entry) override {
    browsed.push_back(entry);
    // Read during the call because the extra reference is held just for that time; after GoBack
    // returns the count is down again.
    refsWhileBrowsing.push_back(entry->GetRefCount());
  }
  // Null stands for an owner that keeps no history, which the page has to treat like having no
  // owner.
  CBrowseHistoryList* GetHistory() override { return withHistory ? &history : nullptr; }

  CBrowseHistoryList history;
  bool withHistory = true;
  std::vector<CBrowseFileInfo*> browsed;
  std::vector<LONG> refsWhileBrowsing;
};

class Listener : public ITabView {
 public:
  // True means splitter box 1, false box 2.
  void OnSplitterCheckClicked(bool first) override { clicks.push_back(first); }
  void OnListActivated(CJorvoBaseListbox*, IPlaylist*) override {}
  void OnTouchViewRequested(int, int) override {}
  std::vector<bool> clicks;
};

class TestPage : public CTabView {
 public:
  TestPage(IBrowseHistoryListener* owner, UINT templateId, CWnd* parent) : CTabView(owner, templateId, parent),
                                                                           m_template(templateId) {}
  // The override wins when it is not 0. It lets a test give the constructor one template and this
  // method another, to see which of them CreatePage uses.
  int GetDialogTemplateId() const override {
    return templateOverride != 0 ? static_cast<int>(templateOverride) : static_cast<int>(m_template);
  }
  OvOSAL::OvString GetLayoutFile() const override { return OvOSAL::OvString(L"Dialogs\\TabViewTest.ini"); }
  void ShowNode(CNavigatorTreeNode*) override {}
  void RestoreBrowseInfo(CBFITabView*) override {}
  int GetListId() override { return 2972; }
  CJorvoBaseListbox* GetListbox(int id) override { return id == 2972 ? list : nullptr; }
  bool IsPortableView() const override { return portable; }
  // The two counters show when the base loads and saves: once in CreatePage and once when the
  // window is destroyed.
  bool LoadSettings() override {
    ++loads;
    return true;
  }
  bool SaveSettings() override {
    ++saves;
    return true;
  }

  CJorvoBaseListbox* list = nullptr;
  UINT templateOverride = 0;
  bool portable = false;
  int loads = 0;
  int saves = 0;

 protected:
  // Keeps the outer message while a nested one is handled and puts it back afterwards. Without
  // that, a message sent from inside a handler would leave the wrong record for the rest of the
  // outer one.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    const OvCRM::DispatchedMessage before = g_dispatched;
    g_dispatched = OvCRM::DispatchedMessage{message, wParam, lParam};
    const LRESULT result = CTabView::WindowProc(message, wParam, lParam);
    g_dispatched = before;
    return result;
  }

 private:
  UINT m_template;
};

class StatsList : public CJorvoBaseListbox {
 public:
  // Returns false before it writes any of the outputs, as a list without statistics would. The
  // fixed 4 folders would show up in the text if the page added folders to its titles.
  bool GetItemStatistics(int* folders, int* files, int* selectedFiles, ULONGLONG* totalSize, ULONGLONG* selectedSize,
                         ULONGLONG* totalLength) override {
    if (!answers) return false;
    *folders = 4;  // folders never count as titles
    *files = count;
    *selectedFiles = 0;
    *totalSize = size;
    *selectedSize = 0;
    *totalLength = length;
    return true;
  }
  bool answers = true;
  int count = 0;
  ULONGLONG size = 0;
  ULONGLONG length = 0;
};

class TabViewTest : public ::testing::Test {
 protected:
  // Runs once for all tests here. The application object is left alive on purpose, so no
  // destructor runs at exit, and the message source stays installed for the usage counters.
  static void SetUpTestSuite() {
    static TestApp* app = new TestApp;
    (void)app;
    RegisterTemplates();
    OvCRM::SetDispatchedMessageSource(&DispatchedSource);
    // The lists here have no skin: their missing images are no question.
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
  }
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"Container", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr,
                                nullptr));
  }
  // Page windows are children of the container, so they are destroyed first and their objects
  // freed before the parent goes. Pages that a test has already destroyed have no window and are
  // skipped.
  void TearDown() override {
    for (auto& page : pages)
      if (page->GetSafeHwnd() != nullptr) page->DestroyWindow();
    pages.clear();
    parent.DestroyWindow();
  }
  // The pointer stays good until TearDown even when more pages are made: the vector may move its
  // unique_ptrs, but the pages stay where they are. A failed CreatePage is reported, yet the page
  // is still returned.
  TestPage* MakePage(IBrowseHistoryListener* pageOwner, UINT templateId = kTemplateWithBoxes) {
    pages.push_back(std::make_unique<TestPage>(pageOwner, templateId, &parent));
    TestPage* page = pages.back().get();
    EXPECT_TRUE(page->CreatePage());
    return page;
  }
  // A page creates an entry, hands it to the history and drops its own
  // reference.
  bool Add(TestPage* page, int kind, const wchar_t* name) {
    auto* entry = new Entry(page, kind, name);
    // The result is kept before Release, after which the pointer must not be used: if the history
    // refused the entry, nothing else holds it.
    const bool added = page->AddToHistory(entry);
    entry->Release();
    return added;
  }
  static OvOSAL::OvString Name(CBrowseFileInfo* entry) { return entry->GetDisplayName(); }
  // Button uses and other commands have counters of their own, shared by the whole process. Tests
  // read them before and after a step and compare, since earlier tests have already raised them.
  static int Back(bool button) { return (button ? g_crmSourceHistory_GoBack.GetButton() : g_crmSourceHistory_GoBack.GetOther()).GetValue(); }
  static int Forward(bool button) {
    return (button ? g_crmSourceHistory_GoForward.GetButton() : g_crmSourceHistory_GoForward.GetOther()).GetValue();
  }

  CWnd parent;
  Owner owner;
  // Declared after the parent and the owner, so members are destroyed in the order the pages need:
  // they go before the objects they point to.
  std::vector<std::unique_ptr<TestPage>> pages;
};

TEST_F(TabViewTest, BackAndForwardWalkTheOwnersHistoryAndBrowseEachEntryWithAReferenceHeld) {
  TestPage* page = MakePage(&owner);
  ASSERT_TRUE(Add(page, 2972, L"Alle Titel"));
  ASSERT_TRUE(Add(page, 2950, L"C:\\Musik"));
  ASSERT_TRUE(Add(page, 2951, L"Playliste"));
  ASSERT_EQ(owner.history.GetCount(), 3);
  // The history holds the only reference of each entry.
  EXPECT_EQ(owner.history.GetAt(0)->GetRefCount(), 1);

  OvOSAL::OvString text;
  // The entry added last is current, index 2 here. Back therefore names index 1, and there is
  // nothing after it.
  EXPECT_TRUE(page->GetHistoryText(true, text));
  EXPECT_STREQ(static_cast<const wchar_t*>(text), L"C:\\Musik");
  EXPECT_FALSE(page->GetHistoryText(false, text));  // nothing ahead

  // The two steps go from index 2 to 1 and from 1 to 0, and Browse is called for the entry arrived
  // at.
  EXPECT_EQ(page->GoBack(), 1);
  EXPECT_EQ(page->GoBack(), 1);
  ASSERT_EQ(owner.browsed.size(), 2u);
  EXPECT_STREQ(static_cast<const wchar_t*>(Name(owner.browsed[0])), L"C:\\Musik");
  EXPECT_STREQ(static_cast<const wchar_t*>(Name(owner.browsed[1])), L"Alle Titel");
  // One reference of the history and one that the page holds during Browse, so the owner may
  // change the history in there without losing the entry it was given.
  EXPECT_EQ(owner.refsWhileBrowsing, (std::vector<LONG>{2, 2}));
  EXPECT_EQ(owner.history.GetAt(0)->GetRefCount(), 1);

  // At the first entry back does nothing more, but is counted all the same.
  const int before = Back(false);
  EXPECT_EQ(page->GoBack(), 0);
  EXPECT_EQ(owner.browsed.size(), 2u);
  EXPECT_EQ(Back(false), before + 1);
  EXPECT_FALSE(page->GetHistoryText(true, text));

  EXPECT_TRUE(page->GetHistoryText(false, text));
  EXPECT_STREQ(static_cast<const wchar_t*>(text), L"C:\\Musik");
  EXPECT_EQ(page->GoForward(), 1);
  EXPECT_EQ(page->GoForward(), 1);
  const int forwardBefore = Forward(false);
  EXPECT_EQ(page->GoForward(), 0);  // at the last entry
  EXPECT_EQ(Forward(false), forwardBefore + 1);
  // Two steps back and two forward. The calls that returned 0 at either end did not reach Browse.
  EXPECT_EQ(owner.browsed.size(), 4u);
  EXPECT_STREQ(static_cast<const wchar_t*>(Name(owner.browsed[3])), L"Playliste");
}

TEST_F(TabViewTest, AddingKeepsTheCurrentEntryOnceMovesAnOlderEqualOneToTheEndAndKeepsForwardEntries) {
  TestPage* page = MakePage(&owner);
  ASSERT_TRUE(Add(page, 2972, L"Alle Titel"));
  ASSERT_TRUE(Add(page, 2950, L"C:\\Musik"));
  // The entry that is current already: false, the list as it was.
  EXPECT_FALSE(Add(page, 2950, L"c:\\MUSIK"));
  EXPECT_EQ(owner.history.GetCount(), 2);
  // An entry equal to an older one moves it to the end.
  EXPECT_TRUE(Add(page, 2972, L"alle titel"));
  // The list was "Alle Titel", "C:\Musik". The older equal entry goes out and the new one comes in
  // at the end, so the count stays 2 and the spelling is that of the new entry.
  ASSERT_EQ(owner.history.GetCount(), 2);
  EXPECT_STREQ(static_cast<const wchar_t*>(Name(owner.history.GetAt(0))), L"C:\\Musik");
  EXPECT_STREQ(static_cast<const wchar_t*>(Name(owner.history.GetAt(1))), L"alle titel");
  // Stepping back and adding appends without cutting the forward entries off.
  ASSERT_EQ(page->GoBack(), 1);
  EXPECT_TRUE(Add(page, 2951, L"Playliste"));
  ASSERT_EQ(owner.history.GetCount(), 3);
  EXPECT_EQ(owner.history.GetCurrentIndex(), 2);
  EXPECT_STREQ(static_cast<const wchar_t*>(Name(owner.history.GetAt(1))), L"alle titel");
}

TEST_F(TabViewTest, APageWithoutOwnerOrHistoryDoesNothing) {
  Owner noHistory;
  noHistory.withHistory = false;
  // The casts give both elements one type, which the braced list needs. The first page has no
  // owner, the second an owner whose GetHistory returns null.
  for (IBrowseHistoryListener* pageOwner : {static_cast<IBrowseHistoryListener*>(nullptr),
                                            static_cast<IBrowseHistoryListener*>(&noHistory)}) {
    TestPage* page = MakePage(pageOwner);
    auto* entry = new Entry(page, 2972, L"Alle Titel");
    EXPECT_FALSE(page->AddToHistory(entry));
    // A refused entry keeps the count it had, so the caller's Release remains the one that gives
    // it up.
    EXPECT_EQ(entry->GetRefCount(), 1);
    entry->Release();
    OvOSAL::OvString text(L"unverändert");
    EXPECT_FALSE(page->GetHistoryText(true, text));
    EXPECT_FALSE(page->GetHistoryText(false, text));
    // A failed call leaves the caller's text alone instead of clearing it, so callers must go by
    // the return value.
    EXPECT_STREQ(static_cast<const wchar_t*>(text), L"unverändert");
    EXPECT_EQ(page->GoBack(), 0);
    EXPECT_EQ(page->GoForward(), 0);
  }
  EXPECT_TRUE(noHistory.browsed.empty());
}

// An entry to go back to does exist here, but its name is empty and there is nothing to show, so
// the answer is false.
TEST_F(TabViewTest, AnEmptyHistoryTextCountsAsNone) {
  TestPage* page = MakePage(&owner);
  ASSERT_TRUE(Add(page, 2972, L""));
  ASSERT_TRUE(Add(page, 2950, L"C:\\Musik"));
  OvOSAL::OvString text;
  EXPECT_FALSE(page->GetHistoryText(true, text));
}

TEST_F(TabViewTest, TheButtonsCountTheirClicksApartFromOtherCommands) {
  TestPage* page = MakePage(&owner);
  ASSERT_TRUE(Add(page, 2972, L"Alle Titel"));
  ASSERT_TRUE(Add(page, 2950, L"C:\\Musik"));
  HWND control = ::GetDlgItem(page->GetSafeHwnd(), 4000);
  ASSERT_NE(control, nullptr);
  // All four counters are read first, so that the test sees both the one that rises and the one
  // that must not.
  const int backButton = Back(true), backOther = Back(false);
  const int forwardButton = Forward(true), forwardOther = Forward(false);

  // A click on the page's button: the control's window comes with the command.
  page->SendMessage(WM_COMMAND, MAKEWPARAM(CTabView::IDC_BTN_BACK, BN_CLICKED), reinterpret_cast<LPARAM>(control));
  // A control's window in lParam marks a button. The id alone would not do, as menu and shortcut
  // send the same one with lParam 0.
  EXPECT_EQ(Back(true), backButton + 1);
  EXPECT_EQ(Back(false), backOther);
  ASSERT_EQ(owner.browsed.size(), 1u);
  // The menu or a shortcut: no control.
  page->SendMessage(WM_COMMAND, MAKEWPARAM(CTabView::IDC_BTN_FORWARD, 0), 0);
  EXPECT_EQ(Forward(true), forwardButton);
  EXPECT_EQ(Forward(false), forwardOther + 1);
  ASSERT_EQ(owner.browsed.size(), 2u);
  EXPECT_STREQ(static_cast<const wchar_t*>(Name(owner.browsed[1])), L"C:\\Musik");
}

TEST_F(TabViewTest, SplitterBoxClicksGoToEveryListenerWithWhichBox) {
  // The commands are sent to the page directly and not by clicking. A real click would make the
  // automatic check boxes toggle themselves, and the test could not see whether the page changes
  // them.
  TestPage* page = MakePage(&owner);
  Listener first, second;
  page->AddListener(&first);
  page->AddListener(&second);
  HWND box1 = ::GetDlgItem(page->GetSafeHwnd(), CTabView::IDC_CHK_SPLITTER_1);
  HWND box2 = ::GetDlgItem(page->GetSafeHwnd(), CTabView::IDC_CHK_SPLITTER_2);
  page->SendMessage(WM_COMMAND, MAKEWPARAM(CTabView::IDC_CHK_SPLITTER_1, BN_CLICKED), reinterpret_cast<LPARAM>(box1));
  page->SendMessage(WM_COMMAND, MAKEWPARAM(CTabView::IDC_CHK_SPLITTER_2, BN_CLICKED), reinterpret_cast<LPARAM>(box2));
  EXPECT_EQ(first.clicks, (std::vector<bool>{true, false}));
  EXPECT_EQ(second.clicks, (std::vector<bool>{true, false}));
  // The page decides nothing itself: the boxes stay as the container set them.
  EXPECT_EQ(::SendMessageW(box1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  page->RemoveListener(&first);
  // Called with the control's id and no message. The removed listener stays at its two clicks
  // while the other gets a third.
  page->OnSplitterCheckClicked(CTabView::IDC_CHK_SPLITTER_2);
  EXPECT_EQ(first.clicks.size(), 2u);
  EXPECT_EQ(second.clicks, (std::vector<bool>{true, false, false}));
}

TEST_F(TabViewTest, TheContainerShowsAndChecksTheBoxesAPageHas) {
  TestPage* page = MakePage(&owner);
  HWND box1 = ::GetDlgItem(page->GetSafeHwnd(), CTabView::IDC_CHK_SPLITTER_1);
  HWND box2 = ::GetDlgItem(page->GetSafeHwnd(), CTabView::IDC_CHK_SPLITTER_2);
  ASSERT_NE(box1, nullptr);
  ASSERT_NE(box2, nullptr);
  // Reads the style bit because the container is not visible in this fixture. IsWindowVisible
  // looks at the parents too and would be false for both boxes all the time.
  auto shown = [](HWND box) { return (::GetWindowLongW(box, GWL_STYLE) & WS_VISIBLE) != 0; };
  // The second argument chooses the box and the first says whether to show it: this hides box 1
  // and leaves box 2 alone. It is not one flag for each box.
  page->ShowSplitterCheck(false, true);
  EXPECT_FALSE(shown(box1));
  EXPECT_TRUE(shown(box2));
  page->ShowSplitterCheck(true, true);
  EXPECT_TRUE(shown(box1));
  // Same order of arguments: checks box 2 and does not touch box 1. The call with (false, false)
  // below clears box 2 again.
  page->SetSplitterCheck(true, false);
  EXPECT_EQ(::SendMessageW(box2, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(::SendMessageW(box1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  page->SetSplitterCheck(false, false);
  EXPECT_EQ(::SendMessageW(box2, BM_GETCHECK, 0, 0), BST_UNCHECKED);

  // A page whose layout has no boxes ignores both.
  TestPage* bare = MakePage(&owner, kTemplateBare);
  bare->ShowSplitterCheck(true, true);
  bare->SetSplitterCheck(true, false);
  EXPECT_EQ(::GetDlgItem(bare->GetSafeHwnd(), CTabView::IDC_CHK_SPLITTER_1), nullptr);
  // Nor does a page without its window.
  TestPage unmade(&owner, kTemplateWithBoxes, &parent);
  unmade.ShowSplitterCheck(true, true);
  unmade.SetSplitterCheck(true, true);
}

TEST_F(TabViewTest, EnterAndEscapeDoNotCloseAPageAndItsSettingsComeAndGoWithTheWindow) {
  TestPage* page = MakePage(&owner);
  EXPECT_EQ(page->loads, 1);
  // A dialog ends itself on IDOK and IDCANCEL by default. The page lives inside a container, so
  // the base has to take these commands, and the keys behind them, without closing.
  page->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  page->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  page->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  page->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(::IsWindow(page->GetSafeHwnd()));
  EXPECT_EQ(page->saves, 0);
  page->DestroyWindow();
  // Saving belongs to the destruction of the window: the commands above saved nothing, and
  // destroying it saves once.
  EXPECT_EQ(page->saves, 1);
}

TEST_F(TabViewTest, APageIsMadeFromTheTemplateItsClassNames) {
  // Built by hand because MakePage creates the window at once, and the override has to be set
  // before that. The constructor gets the bare template, so finding a box proves that
  // GetDialogTemplateId decided.
  pages.push_back(std::make_unique<TestPage>(&owner, kTemplateBare, &parent));
  TestPage* page = pages.back().get();
  page->templateOverride = kTemplateWithBoxes;
  ASSERT_TRUE(page->CreatePage());
  EXPECT_NE(::GetDlgItem(page->GetSafeHwnd(), CTabView::IDC_CHK_SPLITTER_1), nullptr);
  EXPECT_EQ(::GetParent(page->GetSafeHwnd()), parent.GetSafeHwnd());
}

// What a page gets when its class overrides nothing. Derived pages rely on these answers, so a
// changed default here changes each page that does not override it.
TEST_F(TabViewTest, BaseDefaultsAndSidePaneCaptions) {
  TestPage* page = MakePage(&owner);
  EXPECT_STREQ(static_cast<const wchar_t*>(page->GetSidePaneButtonCaption()), L"Empfehlungen");
  EXPECT_STREQ(static_cast<const wchar_t*>(page->GetSidePaneMenuCaption()), L"Empfehlungen...");
  EXPECT_STREQ(page->GetLayoutFileName(), L"Dialogs\\TabViewTest.ini");
  EXPECT_EQ(page->GetDialogId(), kTemplateWithBoxes);
  EXPECT_STREQ(static_cast<const wchar_t*>(page->GetPageName()), L"MasterTab");
  EXPECT_EQ(page->GetContentView(), nullptr);
  EXPECT_EQ(page->OnContentViewCommand(57634, nullptr), 0);
  EXPECT_FALSE(page->HandlePlay());
  EXPECT_FALSE(page->HandleRecord());
  EXPECT_FALSE(page->IsRecording());
  EXPECT_FALSE(page->HasSidePane());
  EXPECT_EQ(page->IsSidePaneShown(), 0);
  EXPECT_FALSE(page->FocusSearch());
  EXPECT_FALSE(page->HasAdviserPane());
  EXPECT_FALSE(page->AllowsCollectionAdvice());
}

TEST_F(TabViewTest, StatusTextsOfAList) {
  TestPage* page = MakePage(&owner);
  StatsList list;
  const OvOSAL::OvString separator(L"  /  ");
  struct Case {
    const char* what;
    int count;
    ULONGLONG size, length;
    bool portable;
    std::wstring expected;
  };
  // 2 hours and 5 minutes are 7500000 ms. The expected text is made with the program's own
  // formatters, so the table checks which parts appear and in what order, not how they are
  // written.
  const std::wstring duration = static_cast<const wchar_t*>(FormatDuration(2 * 3600000ull + 5 * 60000ull, 6, 2));
  const std::wstring size = static_cast<const wchar_t*>(FormatByteSize(3ull << 30, 0, 3, -1));
  ASSERT_FALSE(duration.empty());
  ASSERT_FALSE(size.empty());
  const std::vector<Case> cases = {
      {"an empty list", 0, 0, 0, false, L"0 Titel"},
      {"an empty list with stray totals", 0, 4096, 90000, false, L"0 Titel"},
      {"count, duration and size", 12, 3ull << 30, 2 * 3600000ull + 5 * 60000ull, false,
       L"12 Titel  /  " + duration + L"  /  " + size},
      {"no known duration", 3, 3ull << 30, 0, false, L"3 Titel  /  " + size},
      {"no size", 1, 0, 2 * 3600000ull + 5 * 60000ull, false, L"1 Titel  /  " + duration},
      {"a portable page never shows a duration", 12, 3ull << 30, 2 * 3600000ull + 5 * 60000ull, true,
       L"12 Titel  /  " + size},
  };
  for (const Case& c : cases) {
    // Set anew for each case on the same list and page. An empty list shows its count alone even
    // when size and length are not 0; otherwise parts that are 0 are left out with their
    // separator.
    list.count = c.count;
    list.size = c.size;
    list.length = c.length;
    page->portable = c.portable;
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(page->BuildStatusText(&list))), c.expected) << c.what;
  }
  page->portable = false;
  list.answers = false;
  // No statistics give an empty text and not "0 Titel", which would claim that the list is known
  // to be empty. A null list is treated alike.
  EXPECT_TRUE(page->BuildStatusText(&list).IsEmpty());
  EXPECT_TRUE(page->BuildStatusText(nullptr).IsEmpty());

  // While the portable device's list is the active one no duration shows
  // either.
  list.answers = true;
  list.count = 2;
  list.size = 0;
  list.length = 60000;
  // The active playlist is state of the main window class, not of the page: this page is not
  // portable, yet its duration disappears. The list must be made inactive again below, or later
  // tests would lose their durations too.
  CJorvoMain::ActivatePlaylist(CTabView::kListIdPortable);
  EXPECT_STREQ(static_cast<const wchar_t*>(page->BuildStatusText(&list)), L"2 Titel");
  CJorvoMain::ActivatePlaylist(2972);
  // The length of 60000 ms shows again, so the text is longer than the count.
  EXPECT_NE(std::wstring(static_cast<const wchar_t*>(page->BuildStatusText(&list))), L"2 Titel");
}

// 60000 ms are 1 minute and 0 seconds, and the second unit is written even when it is 0. 1536
// bytes divided by 1024 are 1.5, which three digits turn into 1.50 kB.
TEST_F(TabViewTest, TheSizeAndDurationFormsAreThoseOfTheProgram) {
  // Judged on their own so that the table above cannot agree with a wrong
  // formatter: the duration in the two largest units with long words, the
  // size in short units with three digits.
  EXPECT_STREQ(static_cast<const wchar_t*>(CTabView::FormatStatusText(1, 1536, 60000)),
               L"1 Titel  /  1 Minute(n) 0 Sekunde(n)  /  1.50 kB");
  // The count of 0 is tested first, so the same size and length that showed above are dropped.
  EXPECT_STREQ(static_cast<const wchar_t*>(CTabView::FormatStatusText(0, 1536, 60000)), L"0 Titel");
}

}  // namespace
