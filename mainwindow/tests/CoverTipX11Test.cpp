// The cover tip on a real X server (the test command starts Xvfb): a red
// cover shows beside the mouse on the screen, moving the mouse onto the tip
// (xdotool) takes it away, and so does the mouse leaving the list for the
// rest of its window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "config/SettingsPlayer.h"
#include "mainwindow/SpeedCoverView.h"
#include "mainwindow/tests/MainWindowTestApp.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XScreenPixels.h"
#include "platform/win32/user/Headless.h"
#include "skin/drawing/DIB.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

using sonvera::testing::RunTool;
using sonvera::testing::ScreenPixel;

bool PumpUntil(const std::function<bool()>& condition, int seconds = 20) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    mwtest::Pump();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

constexpr COLORREF kCover = RGB(200, 30, 30);

class OneCover : public ISpeedCoverSource {
 public:
  bool ReadRecord(int, CSpeedCoverRecord& record) override {
    record.name = L"Lied";
    return true;
  }
  ECover LookUpCover(int, std::shared_ptr<COV_DIB>& cover) override {
    cover = std::make_shared<COV_DIB>();
    cover->Create(120, 80, 24, 0);
    cover->FillRect(RECT{0, 0, 120, 80}, kCover);
    return eCoverFound;
  }
  void GetDefaultCover(std::shared_ptr<COV_DIB>&) override {}
};

bool MoveMouse(int x, int y) {
  return RunTool({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)}).exitCode == 0;
}

TEST(MainWindowX11, TheCoverTipShowsTheCoverAndGoesWithTheMouse) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  mwtest::App("covertip-x11");
  g_regcommon_SpeedCoverTip = TRUE;
  g_regOVJorvoDialog_AllowAnimation = FALSE;
  OneCover source;
  SetSpeedCoverSource(&source);

  CWnd owner, list;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), L"covertip-owner", WS_POPUP | WS_VISIBLE, 100, 100, 700, 500,
                             nullptr, nullptr));
  // the list fills the owner's upper left part
  ASSERT_TRUE(list.CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE, 0, 0, 500, 400, owner.m_hWnd,
                            nullptr));
  ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(150, 150) != -1 && ::IsWindowVisible(owner.m_hWnd); }));
  const long under = ScreenPixel(336, 240);  // where the tip is to come
  ASSERT_NE(under, 0xC81E1E);

  auto tip = std::make_unique<CSpeedCoverView>();
  // each request as the list's timer makes it, with the mouse resting there
  auto showAt = [&](POINT at) {
    if (!MoveMouse(at.x, at.y)) return false;
    mwtest::Pump();
    tip->Request(1, at);
    for (int i = 0; i < 200; ++i) {
      if (tip->GetState() == CSpeedCoverView::eRequested && !tip->HandOver()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!tip->Poll(list.m_hWnd)) return tip->IsTipVisible();
    }
    return false;
  };

  const long besideMouse = ScreenPixel(220, 240);  // where the frame's left edge is to come
  ASSERT_TRUE(showAt(POINT{200, 200}));
  // The default skin's frame (JorvoTipWnd.ini) surrounds the cover: the tip's
  // window starts 16 pixels right of the mouse, the cover fw further, its
  // top at the mouse: 216 + fw .. 336 + fw by 200..280, all of it the cover.
  const int fw = tip->GetFrameWidth();
  EXPECT_GT(fw, 0) << "the default skin frames the tip";
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(276, 240) == 0xC81E1E; })) << std::hex << ScreenPixel(276, 240);
  EXPECT_EQ(ScreenPixel(216 + fw + 4, 204), 0xC81E1E);
  EXPECT_EQ(ScreenPixel(336 + fw - 3, 277), 0xC81E1E);
  if (fw > 1) {
    // the frame: neither the cover nor the owner beneath it
    const long frame = ScreenPixel(216 + fw / 2, 240);
    EXPECT_NE(frame, 0xC81E1E);
    EXPECT_NE(frame, besideMouse) << std::hex << frame;
  }
  EXPECT_NE(ScreenPixel(336 + 2 * fw + 4, 240), 0xC81E1E);  // beside it the owner shows
  EXPECT_EQ(RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("cover-tip-x11.png")}).exitCode, 0);

  // the mouse onto the tip: it goes at once
  ASSERT_TRUE(MoveMouse(276, 240));
  EXPECT_TRUE(PumpUntil([&] { return !tip->IsTipVisible(); }));
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(276, 240) != 0xC81E1E; }));

  // again, and the mouse leaves the list for the rest of its window
  ASSERT_TRUE(showAt(POINT{200, 200}));
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(276, 240) == 0xC81E1E; }));
  ASSERT_TRUE(MoveMouse(700, 550));
  EXPECT_TRUE(PumpUntil([&] { return !tip->IsTipVisible(); }));
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(276, 240) != 0xC81E1E; }));

  tip.reset();
  list.DestroyWindow();
  owner.DestroyWindow();
  SetSpeedCoverSource(nullptr);
  mwtest::Pump();
}

}  // namespace
