// A page laid out by the dialog designer from a layout file in a skin made
// for the test (the default skin's templates, a layout of its own): the
// base places its six controls by resource name, a click on the back button
// steps the history and counts as a button use, the container's splitter
// settings reach the designer's check boxes, and a layout without them
// leaves the page without them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "appgui/BrowseHistoryList.h"
#include "appgui/SkinImages.h"
#include "config/CRMBase.h"
#include "config/CRMCounterMaps.h"
#include "navigation/tabs/TabView.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "navigation/tests/TabViewTestSupport.h"
#include "views/core/BFITabView.h"

namespace fs = std::filesystem;
namespace res = sonvera::win32::res;

namespace {

// Runs before main, so the window layer finds the variable before the first window is made; 0
// leaves a value from outside alone.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

constexpr UINT kTemplate = 32795;

class LayoutApp : public CWinApp {
 public:
  LayoutApp() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};

// The message the page is handling just now. LaidOutPage::WindowProc fills it and DispatchedSource
// hands it to the usage counters, which tell a button from a menu command by it.
OvCRM::DispatchedMessage g_dispatched{};
bool DispatchedSource(OvCRM::DispatchedMessage* message) {
  *message = g_dispatched;
  return true;
}

// Reference counted and made with new: the creator gives up its own reference with Release once
// the history has the entry.
class Entry : public CBFITabView {
 public:
  Entry(CTabView* owner, const wchar_t* name) : CBFITabView(owner), m_name(name) {}
  int GetKind() const override { return 2972; }
  OvOSAL::OvString GetDisplayName() const override { return m_name; }
  void SetDisplayName(const wchar_t* name) override { m_name = name; }

 private:
  OvOSAL::OvString m_name;
};

class Owner : public IBrowseHistoryListener {
 public:
  // Keeps the name and not the pointer, so the result stays readable whatever happens to the
  // entry's references afterwards.
  void Browse(CBrowseFileInfo* entry) override { browsed.push_back(entry->GetDisplayName()); }
  CBrowseHistoryList* GetHistory() override { return &history; }
  CBrowseHistoryList history;
  std::vector<OvOSAL::OvString> browsed;
};

class LaidOutPage : public CTabView {
 public:
  LaidOutPage(IBrowseHistoryListener* owner, const wchar_t* layout, CWnd* parent)
      : CTabView(owner, kTemplate, parent), m_layout(layout) {}
  int GetDialogTemplateId() const override { return kTemplate; }
  OvOSAL::OvString GetLayoutFile() const override { return m_layout; }
  void ShowNode(CNavigatorTreeNode*) override {}
  void RestoreBrowseInfo(CBFITabView*) override {}
  int GetListId() override { return 0; }

 protected:
  // Messages nest: a handler that sends another message to the page comes back in here. Saving and
  // restoring the outer message keeps the record right for the code that runs after the inner one
  // returns.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    const OvCRM::DispatchedMessage before = g_dispatched;
    g_dispatched = OvCRM::DispatchedMessage{message, wParam, lParam};
    const LRESULT result = CTabView::WindowProc(message, wParam, lParam);
    g_dispatched = before;
    return result;
  }

 private:
  OvOSAL::OvString m_layout;
};

class TabViewLayoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static LayoutApp* app = new LayoutApp;
    (void)app;
    // The template has no items of its own, so a control that a test finds on the page must have
    // come from the layout file.
    res::Dialog d;
    d.style = WS_CHILD | DS_CONTROL;
    d.cx = 400;
    d.cy = 200;
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(kTemplate), 0, res::BuildDialogTemplate(d));
    RegisterSkinnedControlsWithDesigner();
    // Swallows reports of images that the test's skin lacks.
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    OvCRM::SetDispatchedMessageSource(&DispatchedSource);
  }
  void SetUp() override {
    skin = tabview_test::MakeSkin();
    // The skin has to be current before a page is created, since the page's layout file is looked
    // up by a path relative to it.
    SetCurrentSkinFolder(sonvera::win32::HostToMappedPath(skin).c_str());
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"Container", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800,
                                600, nullptr, nullptr));
  }
  // Goes from the inside out: the page's window, the page, then the parent. The skin folder is
  // reset before its files are deleted. A test that stopped early may leave no page, or one
  // without a window, hence the double check.
  void TearDown() override {
    if (page && page->GetSafeHwnd() != nullptr) page->DestroyWindow();
    page.reset();
    parent.DestroyWindow();
    SetCurrentSkinFolder(nullptr);
    fs::remove_all(skin);
  }
  HWND Item(UINT id) const { return ::GetDlgItem(page->GetSafeHwnd(), static_cast<int>(id)); }

  COVGUIUtils utils;
  std::string skin;
  CWnd parent;
  Owner owner;
  std::unique_ptr<LaidOutPage> page;
};

TEST_F(TabViewLayoutTest, TheBasePlacesItsControlsAndTheBackButtonStepsTheHistory) {
  page = std::make_unique<LaidOutPage>(&owner, L"Dialogs\\TabViewTest.ini", &parent);
  ASSERT_TRUE(page->CreatePage());
  page->ShowWindow(SW_SHOWNORMAL);
  for (UINT id : {CTabView::IDC_BTN_BACK, CTabView::IDC_BTN_FORWARD, CTabView::IDC_STC_BACK, CTabView::IDC_STC_FORWARD,
                  CTabView::IDC_CHK_SPLITTER_1, CTabView::IDC_CHK_SPLITTER_2})
    EXPECT_NE(Item(id), nullptr) << id;
  RECT r{};
  ASSERT_NE(Item(CTabView::IDC_BTN_FORWARD), nullptr);
  ::GetWindowRect(Item(CTabView::IDC_BTN_FORWARD), &r);
  ::MapWindowPoints(nullptr, page->GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
  // Page coordinates, as the rectangle was mapped from the screen first; the container's frame and
  // caption play no part in the numbers.
  EXPECT_EQ(r.left, 44);
  EXPECT_EQ(r.top, 4);

  // Two entries give the back button one step: "Rock" is current after the loop, so back leads to
  // "Alle Titel".
  for (const wchar_t* name : {L"Alle Titel", L"Rock"}) {
    auto* entry = new Entry(page.get(), name);
    ASSERT_TRUE(page->AddToHistory(entry));
    entry->Release();
  }
  // The counters belong to the process and not to the page, so the test compares with the values
  // from before the click.
  const int button = g_crmSourceHistory_GoBack.GetButton().GetValue();
  const int other = g_crmSourceHistory_GoBack.GetOther().GetValue();
  // The skinned button's click: BN_CLICKED with its window to the page.
  HWND back = Item(CTabView::IDC_BTN_BACK);
  ASSERT_NE(back, nullptr);
  ::SendMessageW(back, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  ::SendMessageW(back, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  MSG m;
  // The limit of 100 keeps a window that goes on posting messages to itself from holding the test
  // forever.
  for (int i = 0; i < 100 && ::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
  ASSERT_EQ(owner.browsed.size(), 1u);
  EXPECT_STREQ(static_cast<const wchar_t*>(owner.browsed[0]), L"Alle Titel");
  // The WM_COMMAND of a real click carries the button's window, so it counts as a button use and
  // the other counter stays.
  EXPECT_EQ(g_crmSourceHistory_GoBack.GetButton().GetValue(), button + 1);
  EXPECT_EQ(g_crmSourceHistory_GoBack.GetOther().GetValue(), other);

  // The container's settings reach the designer's check boxes.
  HWND box = Item(CTabView::IDC_CHK_SPLITTER_2);
  // The second argument picks the box, true for splitter 1 and false for splitter 2; the first is
  // the new state. ShowSplitterCheck takes its arguments the same way, so (false, false) hides box
  // 2.
  page->SetSplitterCheck(true, false);
  EXPECT_EQ(::SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
  page->ShowSplitterCheck(false, false);
  EXPECT_FALSE(::IsWindowVisible(box));
  page->ShowSplitterCheck(true, false);
  EXPECT_TRUE(::IsWindowVisible(box));
}

// The container calls these methods without knowing what the layout holds, so a missing check box
// must be passed over quietly. GoBack returns 0 because nothing was added to the history.
TEST_F(TabViewLayoutTest, ALayoutWithoutTheControlsLeavesThePageWithoutThem) {
  page = std::make_unique<LaidOutPage>(&owner, L"Dialogs\\TabViewBare.ini", &parent);
  ASSERT_TRUE(page->CreatePage());
  for (UINT id : {CTabView::IDC_BTN_BACK, CTabView::IDC_BTN_FORWARD, CTabView::IDC_CHK_SPLITTER_1,
                  CTabView::IDC_CHK_SPLITTER_2})
    EXPECT_EQ(Item(id), nullptr) << id;
  page->ShowSplitterCheck(true, true);
  page->SetSplitterCheck(true, true);
  EXPECT_EQ(page->GoBack(), 0);
}

}  // namespace
