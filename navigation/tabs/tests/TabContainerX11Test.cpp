// The tab container on a real X server with the default skin, saved as a
// picture for a person to look at: a node whose page this program does not
// have yet brings up the plain page, which fills the container and shows
// its one line of text; the rest of the page is its flat background.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "navigation/navigator/NavigatorTree.h"
#include "navigation/navigator/NavigatorTreeNode.h"
#include "navigation/tabs/TabContainer.h"
#include "navigation/tabs/TabViewNotAvailable.h"
#include "navigation/tests/TabViewTestSupport.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

class X11App : public CWinApp {
 public:
  X11App() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};

class OnlineNode : public CNavigatorTreeNode, public ITabPageNode {
 public:
  ETabPageNode GetTabPageNode() const override { return ETabPageNode::eOnline; }
};

void Pump() {
  MSG m;
  for (int i = 0; i < 500 && ::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

std::set<COLORREF> Colours(HWND window, RECT r) {
  std::set<COLORREF> colours;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) colours.insert(sonvera::gdi::testing::WindowPixel(window, x, y));
  return colours;
}

TEST(TabContainerX11, APageNotBuiltYetSaysSoAcrossTheContainer) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  static X11App* app = new X11App;
  (void)app;
  RegisterSkinnedControlsWithDesigner();
  COVGUIUtils utils;
  const std::string skin = tabview_test::MakeSkin();
  SetCurrentSkinFolder(sonvera::win32::HostToMappedPath(skin).c_str());

  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 700, 500,
                             nullptr, nullptr));
  const RECT rect{0, 0, 600, 360};
  std::unique_ptr<CTabContainer> container = CreateTabContainer(&frame, 6777, rect, nullptr, nullptr);
  ASSERT_NE(container, nullptr);
  CNavigatorTree tree;
  OnlineNode node;
  container->SelectionChanged(&tree, nullptr, &node);
  auto* page = dynamic_cast<CTabViewNotAvailable*>(container->GetActiveView());
  ASSERT_NE(page, nullptr);
  ::RedrawWindow(frame.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump();

  RECT client{};
  page->GetClientRect(&client);
  EXPECT_EQ(client.right, 600);
  EXPECT_EQ(client.bottom, 360);
  const std::string png = sonvera::testing::ScreenshotPath("tab-container-not-available.png");
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(page->GetSafeHwnd(), png));
  EXPECT_GT(std::filesystem::file_size(png), 500u);

  // The line of text is drawn: more than one colour where the text stands.
  RECT text{};
  ::GetWindowRect(page->GetTextControl().GetSafeHwnd(), &text);
  ::MapWindowPoints(nullptr, page->GetSafeHwnd(), reinterpret_cast<POINT*>(&text), 2);
  EXPECT_GT(Colours(page->GetSafeHwnd(), text).size(), 1u);
  EXPECT_LT(text.top, 180);
  EXPECT_GT(text.bottom, 180);  // across the middle
  // Above it the page is one flat background.
  EXPECT_EQ(Colours(page->GetSafeHwnd(), RECT{0, 0, 600, text.top - 1}).size(), 1u);

  container.reset();
  frame.DestroyWindow();
  SetCurrentSkinFolder(nullptr);
  std::filesystem::remove_all(skin);
}

}  // namespace
