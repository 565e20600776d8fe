// The touch mode's full-screen dialog without a screen, with the default
// skin's layout: run modally over the main window, it takes the monitor's
// work area, hosts the touch page above the touch console, hides the main
// window, ends with the result the touch page asks for ("Ende" 103, a view
// button 1) and minimises on "Minimieren" while its modal loop goes on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "appgui/OvAPCManagerGUIThread.h"
#include "navigation/console/TransportConsoleTouchDlg.h"
#include "navigation/tabs/LirumPanoramaTouchDlg.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/user/SystemMetrics.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};

// The dialog with what the test does once it is up (after its own
// initialisation), and what it saw then.
class ScriptedTouchDlg : public CLirumPanoramaTouchDlg {
 public:
  ScriptedTouchDlg(CWnd* parent, std::function<void(ScriptedTouchDlg&)> script)
      : CLirumPanoramaTouchDlg(IDD, kLayoutFile, nullptr, parent, nullptr, false), m_script(std::move(script)) {}
  BOOL OnInitDialog() override {
    const BOOL result = CLirumPanoramaTouchDlg::OnInitDialog();
    GetWindowRect(&placed);
    wchar_t text[64] = {};
    ::GetWindowTextW(GetSafeHwnd(), text, 64);
    title = text;
    parentShown = GetParent() != nullptr && (::GetWindowLongW(GetParent()->GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE) != 0;
    children = GetChildEntries().size();
    GetClientRect(&client);
    auto inClient = [&](CWnd* child, RECT& out) {
      if (child == nullptr || child->GetSafeHwnd() == nullptr) return;
      child->GetWindowRect(&out);
      ::MapWindowPoints(nullptr, GetSafeHwnd(), reinterpret_cast<POINT*>(&out), 2);
    };
    inClient(GetTabView(), page);
    inClient(GetConsole(), console);
    if (m_script) m_script(*this);
    return result;
  }
  RECT placed{};
  std::wstring title;
  bool parentShown = true;
  size_t children = 0;
  RECT client{}, page{}, console{};  // the page's and the console's places in the client area

 private:
  std::function<void(ScriptedTouchDlg&)> m_script;
};

// A click on a button of the touch page, as the button sends it.
void PostClick(CTabViewTouch* page, UINT id) {
  HWND button = ::GetDlgItem(page->GetSafeHwnd(), static_cast<int>(id));
  ::PostMessageW(page->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

class LirumPanoramaTouchDlgTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static TestApp* app = new TestApp;
    (void)app;
    static bool made = false;
    if (!made) made = COvAPCManagerGUIThread::Instance()->CreateMessageWindow();
    RegisterSkinnedControlsWithDesigner();
  }
  void SetUp() override {
    ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), L"Main", WS_POPUP | WS_VISIBLE, 10, 10, 900, 600, nullptr,
                              nullptr));
  }
  void TearDown() override { main.DestroyWindow(); }
  CWnd main;
  COVGUIUtils utils;
};

TEST_F(LirumPanoramaTouchDlgTest, ItCoversTheWorkAreaHostsPageAndConsoleAndEndsWithThePagesResult) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromWindow(main.GetSafeHwnd(), MONITOR_DEFAULTTONEAREST), &info));
  ASSERT_GT(info.rcWork.right - info.rcWork.left, 0);

  ScriptedTouchDlg touch(&main, [](ScriptedTouchDlg& dialog) { PostClick(dialog.GetTabView(), CTabViewTouch::IDC_BTN_EXIT); });
  EXPECT_EQ(touch.GetTargetRect().left, info.rcWork.left);
  EXPECT_EQ(touch.GetTargetRect().bottom, info.rcWork.bottom);
  EXPECT_EQ(touch.DoModal(), CTabViewTouch::kEndExit) << "\"Ende\" ends it with 103";
  // While it was up: over the work area, titled as the program, its two
  // children entered under their layout names, the main window hidden.
  EXPECT_EQ(touch.placed.left, info.rcWork.left);
  EXPECT_EQ(touch.placed.top, info.rcWork.top);
  EXPECT_EQ(touch.placed.right, info.rcWork.right);
  EXPECT_EQ(touch.placed.bottom, info.rcWork.bottom);
  EXPECT_EQ(touch.title, L"Sonvera");
  EXPECT_EQ(touch.children, 2u);
  EXPECT_FALSE(touch.parentShown) << "the main window is hidden while the touch dialog runs";
  // The layout: the page over the client area's width on top, the console
  // below it down to the bottom edge.
  EXPECT_EQ(touch.page.left, 0);
  EXPECT_EQ(touch.page.top, 0);
  EXPECT_EQ(touch.page.right, touch.client.right);
  EXPECT_LE(touch.page.bottom, touch.console.top);
  EXPECT_GT(touch.page.bottom - touch.page.top, touch.console.bottom - touch.console.top) << "the page takes most";
  EXPECT_EQ(touch.console.bottom, touch.client.bottom);
  EXPECT_EQ(touch.console.right, touch.client.right);
  ASSERT_NE(touch.GetConsole(), nullptr);
  EXPECT_STREQ(touch.GetLayoutFile(), L"Dialogs\\LirumPanoramaTouchDlg.ini");
}

TEST_F(LirumPanoramaTouchDlgTest, MinimisingKeepsTheModalLoopAndAViewButtonEndsItWithOne) {
  // "Minimieren", then the list view button: the second click still
  // reaches the running dialog, minimised by the first.
  struct Minimising : ScriptedTouchDlg {
    using ScriptedTouchDlg::ScriptedTouchDlg;
    void CloseTouchView(int result) override {
      iconicAtClose = ::IsIconic(GetSafeHwnd()) != FALSE;
      ScriptedTouchDlg::CloseTouchView(result);
    }
    bool iconicAtClose = false;
  };
  Minimising touch(&main, [](ScriptedTouchDlg& dialog) {
    PostClick(dialog.GetTabView(), CTabViewTouch::IDC_BTN_MINIMIZE);
    PostClick(dialog.GetTabView(), CTabViewTouch::IDC_BTN_VIEWLIST);
  });
  EXPECT_EQ(touch.DoModal(), CTabViewTouch::kEndViewMode);
  EXPECT_TRUE(touch.iconicAtClose) << "minimised, and the modal loop went on";
}

// The main window's side: the container's touch request runs the touch
// dialog modally; the main window hides while it runs and shows again when
// "Ende" ended it. A second request while it runs opens no second one.
TEST_F(LirumPanoramaTouchDlgTest, TheTouchRequestRunsTheDialogInTheMainWindowsPlace) {
  CLirumPanoramaTouchFormOpener opener(nullptr);
  EXPECT_EQ(CLirumPanoramaTouchDlg::Running(), nullptr);
  struct Script : CWnd {
    CLirumPanoramaTouchFormOpener* opener = nullptr;
    CWnd* main = nullptr;
    bool sawDialog = false, mainShown = true, secondOpened = false;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message != WM_APP + 1) return CWnd::WindowProc(message, wParam, lParam);
      CLirumPanoramaTouchDlg* running = CLirumPanoramaTouchDlg::Running();
      if (running == nullptr) {
        // Not up yet: look again at the next turn of the loop.
        PostMessage(WM_APP + 1, 0, 0);
        return 0;
      }
      sawDialog = true;
      mainShown = (::GetWindowLongW(main->GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE) != 0;
      opener->OnTouchViewRequested(1, 0);
      secondOpened = CLirumPanoramaTouchDlg::Running() != running;
      PostClick(running->GetTabView(), CTabViewTouch::IDC_BTN_EXIT);
      return 0;
    }
  } script;
  script.opener = &opener;
  script.main = &main;
  ASSERT_TRUE(script.CreateEx(0, AfxRegisterWndClass(0), L"Script", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  // In the program the main window is the container's top window; here
  // there is no container, so the application's main window is used.
  CWnd* before = AfxGetApp()->m_pMainWnd;
  AfxGetApp()->m_pMainWnd = &main;
  script.PostMessage(WM_APP + 1, 0, 0);
  opener.OnTouchViewRequested(1, 0);
  AfxGetApp()->m_pMainWnd = before;
  EXPECT_TRUE(script.sawDialog);
  EXPECT_FALSE(script.mainShown) << "hidden while the touch dialog ran";
  EXPECT_FALSE(script.secondOpened);
  EXPECT_EQ(opener.GetLastResult(), CTabViewTouch::kEndExit);
  EXPECT_NE(::GetWindowLongW(main.GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE, 0) << "the main window is back";
  EXPECT_EQ(CLirumPanoramaTouchDlg::Running(), nullptr);
  // Other requests than the touch form's open nothing.
  opener.OnTouchViewRequested(0, 0);
  EXPECT_EQ(opener.GetLastResult(), CTabViewTouch::kEndExit);
  script.DestroyWindow();
}

}  // namespace
