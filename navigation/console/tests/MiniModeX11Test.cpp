// The mini player on a real X server (the test command starts Xvfb): with
// the title and time the console state reports it reaches the screen with
// its controls drawn on the skin's background, a picture is saved for a
// person to look at, xdotool drags it by its background, and the alpha a
// CTransparentWnd gives it reaches the X server (read back with xprop).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "navigation/console/MiniModeDlg.h"
#include "navigation/console/TransparentWnd.h"
#include "navigation/console/tests/ConsoleTestSupport.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XScreenPixels.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/gdi/Layered.h"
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

void PumpOnce() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

bool PumpUntil(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    PumpOnce();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

// The mini player with the main controller's deck present.
class Mini : public CMiniModeDlg {
 public:
  Mini() : CMiniModeDlg(true, nullptr) {}
  bool HasDeckSetup(int) override { return true; }
};

constexpr long kBackground = 0x1E222A;  // the skin's dialog colour 30,34,42

// The colours the screen shows inside a rectangle (every second pixel).
std::set<long> Colours(int left, int top, int right, int bottom) {
  std::set<long> colours;
  for (int y = top; y < bottom; y += 2)
    for (int x = left; x < right; x += 2) colours.insert(sonvera::testing::ScreenPixel(x, y));
  return colours;
}
int Brightest(const std::set<long>& colours) {
  int best = 0;
  for (long c : colours)
    if (c >= 0) best = std::max(best, static_cast<int>(((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255)) / 3);
  return best;
}

unsigned long XWindowAt(int x, int y) {
  for (const auto& top : sonvera::testing::XTopLevels())
    if (top.viewable && top.x == x && top.y == y && top.width == 380) return top.id;
  return 0;
}

TEST(NavigationX11, TheMiniPlayerReachesTheScreenAndMovesByItsBackground) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  static TestApp* app = new TestApp;
  (void)app;
  COVGUIUtils utils;
  RegisterSkinnedControlsWithDesigner();
  console_test::FakePlayer player;
  player.titleLength[0] = 260 * 44100LL;
  CTransportConsoleState* state = CTransportConsoleState::GetInstance();
  console_test::FakeHost host;
  state->ConnectPlayer(&player);
  state->ConnectHost(&host);
  CFileInfo record;
  record.SetPathText(L"C:\\Musik\\lied.mp3");
  record.SetTitle(L"Sonvera");
  record.SetArtist(L"Die Testband");
  state->SetTrackInfo(record, 0);

  Mini mini;
  ASSERT_TRUE(mini.Create(CMiniModeDlg::IDD, nullptr));
  HWND window = mini.GetSafeHwnd();
  ::MoveWindow(window, 40, 40, 380, 84, TRUE);
  std::thread deck([&] {
    state->OnPlayerPlaying(0);
    state->OnPlayerPosition(0, 205 * 44100LL);
  });
  deck.join();
  ASSERT_TRUE(PumpUntil([&] { return mini.GetTimeText() == OvOSAL::OvString(L"03 : 25"); }));
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);

  // The background corner shows the skin's dialog colour; the title, the
  // play button and the knob show many colours, the title light text.
  EXPECT_TRUE(PumpUntil([&] { return sonvera::testing::ScreenPixel(40 + 2, 40 + 2) == kBackground; }))
      << std::hex << sonvera::testing::ScreenPixel(42, 42);
  EXPECT_TRUE(PumpUntil([&] {
    const auto title = Colours(40 + 8, 40 + 6, 40 + 236, 40 + 24);
    return title.size() >= 3 && Brightest(title) >= 150;
  }));
  EXPECT_TRUE(PumpUntil([&] { return Colours(40 + 40, 40 + 30, 40 + 76, 40 + 54).size() >= 3; })) << "play button";
  EXPECT_TRUE(PumpUntil([&] { return Colours(40 + 332, 40 + 28, 40 + 372, 40 + 68).size() >= 3; })) << "knob";
  EXPECT_TRUE(PumpUntil([&] { return Colours(40 + 8, 40 + 62, 40 + 320, 40 + 78).size() >= 3; })) << "fader";

  const std::string png = sonvera::testing::ScreenshotPath("mini-mode.png");
  ASSERT_TRUE(sonvera::gdi::testing::SaveWindowPng(window, png));
  std::ifstream in(png, std::ios::binary);
  unsigned char head[24] = {};
  in.read(reinterpret_cast<char*>(head), 24);
  ASSERT_EQ(in.gcount(), 24);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(head) + 1, 3), "PNG");
  EXPECT_EQ(head[16] << 24 | head[17] << 16 | head[18] << 8 | head[19], 380);
  EXPECT_EQ(head[20] << 24 | head[21] << 16 | head[22] << 8 | head[23], 84);

  // A drag of the background with the real pointer moves the window by the
  // pointer's way, step by step as a hand does it; the size stays.
  auto xdotool = [](std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    const auto run = sonvera::testing::RunTool(args);
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0) << run.err;
  };
  auto at = [&](int left, int top) {
    return PumpUntil([&] {
      RECT r{};
      ::GetWindowRect(window, &r);
      return r.left == left && r.top == top && r.right - r.left == 380;
    });
  };
  xdotool({"mousemove", "--sync", "43", "43", "mousedown", "1"});
  EXPECT_TRUE(PumpUntil([&] { return mini.IsDragging(); }));
  xdotool({"mousemove", "--sync", "83", "63"});
  EXPECT_TRUE(at(80, 60));
  xdotool({"mousemove", "--sync", "123", "83"});
  EXPECT_TRUE(at(120, 80));
  xdotool({"mouseup", "1"});
  EXPECT_TRUE(PumpUntil([&] { return !mini.IsDragging(); }));
  EXPECT_TRUE(PumpUntil([&] { return XWindowAt(120, 80) != 0; })) << "the X window moved along";

  // The transparent window: the alpha reaches the compositor's property.
  CTransparentWnd transparent;
  transparent.SetWindow(window);
  transparent.SetAlpha(128);
  BYTE alpha = 0;
  DWORD flags = 0;
  COLORREF key = 0;
  ASSERT_TRUE(::GetLayeredWindowAttributes(window, &key, &alpha, &flags));
  EXPECT_EQ(alpha, 128);
  const unsigned long x = XWindowAt(120, 80);
  ASSERT_NE(x, 0u);
  std::string opacity;
  EXPECT_TRUE(PumpUntil([&] {
    opacity = sonvera::testing::RunTool({"xprop", "-id", std::to_string(x), "_NET_WM_WINDOW_OPACITY"}).out;
    return opacity.find("= 2155905152") != std::string::npos;  // 0x80808080
  })) << opacity;

  mini.DestroyWindow();
  PumpOnce();
  state->ConnectPlayer(nullptr);
  state->ConnectHost(nullptr);
  state->OnApplicationClosing();
}

}  // namespace
