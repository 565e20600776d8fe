// The online page's title list on a real X server: its rows drawn with
// their texts (read back from a screenshot with ImageMagick) and the expand
// button under an XTest click (xdotool).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "appgui/GUIThreadCallsAdapter.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "media/GuiThreadCalls.h"
#include "navigation/tabs/WebLinkListDlg.h"
#include "platform/mfc/WinApp.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/user/Headless.h"

namespace {

using sonvera::testing::RunTool;

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};

bool PumpUntil(const std::function<bool()>& condition, int seconds = 20) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

void Settle(int ms = 400) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  PumpUntil([&] { return std::chrono::steady_clock::now() >= end; });
}

// How many pixels of a screen strip are dark (text), from a screenshot.
int DarkPixels(const std::string& shot, const RECT& r) {
  const std::string geometry = std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + "+" +
                               std::to_string(r.left) + "+" + std::to_string(r.top);
  const auto out = RunTool({"convert", shot, "-crop", geometry, "-colorspace", "Gray", "-threshold", "50%",
                            "-negate", "-format", "%[fx:int(mean*w*h+0.5)]", "info:"});
  return out.exitCode == 0 ? std::atoi(out.out.c_str()) : -1;
}

struct Expansions : IWebLinkListDlg {
  int calls = 0;
  bool last = false;
  void OnListExpanded(bool expanded) override {
    ++calls;
    last = expanded;
  }
  void OnListActivated(CJorvoBaseListbox*, IPlaylist*) override {}
};

CWebBrowserLink Link(const wchar_t* url, const wchar_t* title) {
  CWebBrowserLink link;
  link.SetURL(url);
  link.SetTitle(title);
  return link;
}

TEST(NavigationLinkListX11, RowsAndTheExpandButtonUnderXvfb) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  ASSERT_EQ(0, RunTool({"sh", "-c", "command -v xdotool && command -v import && command -v convert"}).exitCode)
      << "xdotool and ImageMagick are needed";
  static TestApp* app = new TestApp;
  (void)app;
  // The program's way to the interface thread, which the pane posts through.
  auto* manager = new COvAPCManagerGUIThread();
  manager->AddRef();
  ASSERT_TRUE(manager->CreateMessageWindow());
  CGUIThreadCallsAdapter calls(manager);
  SetGuiThreadCalls(&calls);
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Titelliste", WS_POPUP | WS_VISIBLE, 60, 80, 760, 260,
                             nullptr, nullptr));
  CWebLinkListDlg pane;
  ASSERT_TRUE(pane.Create(&frame, 1000, RECT{0, 0, 760, 260}));
  Expansions expansions;
  pane.AddListener(&expansions);
  pane.SetText(L"Titel dieser Seite");
  pane.PostLinkMessage(CWebLinkListDlg::eAddItem, Link(L"http://127.0.0.1/eins.mp3", L"Erster Titel"));
  pane.PostLinkMessage(CWebLinkListDlg::eAddItem, Link(L"http://127.0.0.1/zwei.mp3", L"Zweiter Titel"));
  ASSERT_TRUE(PumpUntil([&] { return pane.GetItemCount() == 2; }));
  Settle();

  const std::string shot = sonvera::testing::ScreenshotPath("weblink-list.png");
  ASSERT_EQ(RunTool({"import", "-window", "root", shot}).exitCode, 0);
  RECT rows[2];
  for (int i = 0; i < 2; ++i) {
    RECT name{};
    ASSERT_TRUE(pane.GetList().GetItemRect(i, &name, LVIR_BOUNDS));
    POINT topLeft{name.left, name.top};
    ::ClientToScreen(pane.GetList().GetSafeHwnd(), &topLeft);
    // The Name cell: after the hidden first column, 200 pixels wide.
    rows[i] = RECT{topLeft.x + 2, topLeft.y, topLeft.x + 198, topLeft.y + (name.bottom - name.top)};
  }
  EXPECT_GE(DarkPixels(shot, rows[0]), 20) << "the first row's title is drawn";
  EXPECT_GE(DarkPixels(shot, rows[1]), 20) << "the second row's title is drawn";
  // Below the rows the list is empty.
  const LONG height = rows[1].bottom - rows[1].top;
  const RECT below{rows[1].left, rows[1].bottom + height, rows[1].right, rows[1].bottom + 3 * height};
  EXPECT_EQ(DarkPixels(shot, below), 0) << "nothing below the last row";

  // The expand button flips the list's state for the page.
  RECT button{};
  ::GetWindowRect(::GetDlgItem(pane.GetSafeHwnd(), CWebLinkListDlg::IDC_BTN_EXPAND), &button);
  const std::string x = std::to_string((button.left + button.right) / 2), y = std::to_string((button.top + button.bottom) / 2);
  RunTool({"xdotool", "mousemove", "--sync", x, y});
  RunTool({"xdotool", "click", "1"});
  ASSERT_TRUE(PumpUntil([&] { return expansions.calls == 1; })) << "the click did not reach the button";
  EXPECT_TRUE(expansions.last);
  RunTool({"xdotool", "click", "1"});
  ASSERT_TRUE(PumpUntil([&] { return expansions.calls == 2; }));
  EXPECT_FALSE(expansions.last);
  pane.RemoveListener(&expansions);
  pane.DestroyWindow();
  frame.DestroyWindow();
  SetGuiThreadCalls(nullptr);
  manager->Shutdown();
  manager->Release();
}

}  // namespace
