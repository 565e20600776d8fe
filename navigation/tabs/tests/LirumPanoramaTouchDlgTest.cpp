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

}  // namespace
