// A laid-out tab page on a real X server, saved as a picture for a person
// to look at: the back and forward buttons and the two splitter check
// boxes, the second one checked by the container's setting; then the first
// box hidden by the container's setting, which must leave only the page's
// background where it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "navigation/tabs/TabView.h"
#include "navigation/tests/TabViewTestSupport.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

namespace res = sonvera::win32::res;

namespace {

// This program wants the display.
const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

// The test registers its dialog template under this number and the page asks for it by the same
// one, so both uses must stay equal.
constexpr UINT kTemplate = 32796;

class X11App : public CWinApp {
 public:
  // Fills in the thread id and handle itself, as the test builds the application object directly
  // and calls none of its start-up methods.
  X11App() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};

// The smallest page that can be created: it names a template and a layout, and its tree, browse
// and list overrides do nothing. The layout path is relative to the skin's OVGUI folder, where
// MakeSkin writes that file.
class Page : public CTabView {
 public:
  explicit Page(CWnd* parent) : CTabView(nullptr, kTemplate, parent) {}
  int GetDialogTemplateId() const override { return kTemplate; }
  OvOSAL::OvString GetLayoutFile() const override { return OvOSAL::OvString(L"Dialogs\\TabViewTest.ini"); }
  void ShowNode(CNavigatorTreeNode*) override {}
  void RestoreBrowseInfo(CBFITabView*) override {}
  int GetListId() override { return 0; }
};

void Pump() {
  MSG m;
  // Stops at an empty queue or after 500 messages, so a window that keeps posting to itself cannot
  // hold the test here.
  for (int i = 0; i < 500 && ::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

// The colours inside a child's rectangle of the page.
std::set<COLORREF> Colours(HWND page, HWND child) {
  RECT r{};
  ::GetWindowRect(child, &r);
  ::MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
  std::set<COLORREF> colours;
  // Reads the page's picture, not the child's, with right and bottom exclusive. A hidden child
  // keeps its rectangle, so this also works after hiding and then returns what the page painted
  // there.
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) colours.insert(sonvera::gdi::testing::WindowPixel(page, x, y));
  return colours;
}

TEST(TabViewX11, ALaidOutPageWithOneSplitterBoxChecked) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  // Never deleted, so the application object outlives every window of the test.
  static X11App* app = new X11App;
  (void)app;
  res::Dialog d;
  d.style = WS_CHILD | DS_CONTROL;
  d.cx = 300;
  d.cy = 60;
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  // Has to come before CreatePage, which needs the template. The template lists no controls; the
  // buttons and boxes come from the layout file.
  sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(kTemplate), 0, res::BuildDialogTemplate(d));
  RegisterSkinnedControlsWithDesigner();
  COVGUIUtils utils;
  const std::string skin = tabview_test::MakeSkin();
  SetCurrentSkinFolder(sonvera::win32::HostToMappedPath(skin).c_str());

  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"Container", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 600,
                              300, nullptr, nullptr));
  Page page(&parent);
  ASSERT_TRUE(page.CreatePage());
  page.SetWindowPos(nullptr, 0, 0, 400, 120, SWP_NOZORDER | SWP_NOACTIVATE);
  page.ShowWindow(SW_SHOWNORMAL);
  // The second argument picks the box: true is the first, false the second. So both are shown,
  // then the first is unchecked and the second checked.
  page.ShowSplitterCheck(true, true);
  page.ShowSplitterCheck(true, false);
  page.SetSplitterCheck(false, true);
  page.SetSplitterCheck(true, false);
  ::RedrawWindow(page.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump();

  HWND first = ::GetDlgItem(page.GetSafeHwnd(), CTabView::IDC_CHK_SPLITTER_1);
  HWND second = ::GetDlgItem(page.GetSafeHwnd(), CTabView::IDC_CHK_SPLITTER_2);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const std::string png = sonvera::testing::ScreenshotPath("tab-view-splitter-boxes.png");
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(page.GetSafeHwnd(), png));
  EXPECT_GT(std::filesystem::file_size(png), 500u);
  // Both boxes are drawn: more than a flat background.
  EXPECT_GT(Colours(page.GetSafeHwnd(), first).size(), 1u);
  EXPECT_GT(Colours(page.GetSafeHwnd(), second).size(), 1u);
  // Asks the control for its state, since a count of colours cannot tell a checked box from an
  // unchecked one.
  EXPECT_EQ(::SendMessageW(second, BM_GETCHECK, 0, 0), BST_CHECKED);

  page.ShowSplitterCheck(false, true);
  ::RedrawWindow(page.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump();
  const std::string hidden = sonvera::testing::ScreenshotPath("tab-view-splitter-box-hidden.png");
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(page.GetSafeHwnd(), hidden));
  // Exactly one colour: a single leftover pixel of the box in another colour would make it two.
  EXPECT_EQ(Colours(page.GetSafeHwnd(), first).size(), 1u);
  // The second box must still be drawn, which shows that hiding touched the first one alone.
  EXPECT_GT(Colours(page.GetSafeHwnd(), second).size(), 1u);

  // Child before parent, then the skin setting is cleared before its folder is deleted, so the
  // setting never names a missing folder.
  page.DestroyWindow();
  parent.DestroyWindow();
  SetCurrentSkinFolder(nullptr);
  std::filesystem::remove_all(skin);
}

}  // namespace
