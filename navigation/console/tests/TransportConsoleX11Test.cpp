// The normal transport console on a real X server (the test command starts
// Xvfb): the console with a title, time and length reaches the screen with
// its controls drawn, and a picture is saved for a person to look at.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "navigation/console/TransportConsoleDlg.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/XScreenPixels.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};

bool PumpUntil(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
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

// The colours the screen shows along three rows through the console.
size_t ScreenColours(const RECT& r) {
  std::set<long> colours;
  for (int y : {r.top + 18, r.top + 48, r.top + 78})
    for (int x = r.left; x < r.right; x += 3) colours.insert(sonvera::testing::ScreenPixel(x, y));
  return colours.size();
}

TEST(NavigationX11, TheTransportConsoleReachesTheScreenWithItsControls) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  static TestApp* app = new TestApp;
  (void)app;
  COVGUIUtils utils;
  RegisterSkinnedControlsWithDesigner();
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"Konsole", WS_POPUP | WS_VISIBLE, 40, 40, 720, 96, nullptr,
                              nullptr));
  CTransportConsoleDlg console(&parent);
  ASSERT_TRUE(console.Create(CTransportConsoleDlg::IDD, &parent));
  console.SetTitleText(L"Sonvera - Die Testband");
  console.SetTimeText(CBaseTransportConsoleDlg::FormatTime(205 * 44100LL));
  console.SetLengthText(CBaseTransportConsoleDlg::FormatTime(260 * 44100LL));
  console.SetStatusText(L"Aufnahme l\u00e4uft...");
  ::RedrawWindow(console.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  RECT onScreen{};
  ::GetWindowRect(console.GetSafeHwnd(), &onScreen);
  EXPECT_EQ(onScreen.right - onScreen.left, 720);
  // A blank strip shows one or two colours; buttons, texts, knob, meter and
  // fader many.
  EXPECT_TRUE(PumpUntil([&] { return ScreenColours(onScreen) >= 12; })) << ScreenColours(onScreen);

  const std::string png = sonvera::testing::ScreenshotPath("transport-console.png");
  ASSERT_TRUE(sonvera::gdi::testing::SaveWindowPng(console.GetSafeHwnd(), png));
  std::ifstream in(png, std::ios::binary);
  unsigned char head[24] = {};
  in.read(reinterpret_cast<char*>(head), 24);
  ASSERT_EQ(in.gcount(), 24);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(head) + 1, 3), "PNG");
  EXPECT_EQ(head[16] << 24 | head[17] << 16 | head[18] << 8 | head[19], 720);
  EXPECT_EQ(head[20] << 24 | head[21] << 16 | head[22] << 8 | head[23], 96);

  console.DestroyWindow();
  parent.DestroyWindow();
  CTransportConsoleState::GetInstance()->OnApplicationClosing();
}

}  // namespace
