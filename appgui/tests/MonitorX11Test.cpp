// The monitor queries and the activity indicator on a real X server (the
// test command starts Xvfb around this program with a screen of 1100 x 700,
// a size the headless screen never has).

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "appgui/BackgroundActivity.h"
#include "appgui/DCLayer.h"
#include "foundation/OvPath.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/gdi/Testing.h"
#include "skin/controls/tests/ControlTestSupport.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

class Host : public CWnd, public IActivityCtrlFactory {
 public:
  CActivityCtrl* GetActivityCtrl() override { return indicator.get(); }
  std::unique_ptr<CActivityCtrl> indicator;
};

TEST(MonitorX11, TheMonitorIsTheXScreen) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr);
  Host host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"monitor", WS_POPUP | WS_VISIBLE, 40, 30, 200, 80, nullptr,
                            nullptr));
  skintest::PumpAll();
  const CMonitorInfo info(host.m_hWnd, MONITOR_DEFAULTTONEAREST);
  const RECT screen{0, 0, 1100, 700};
  EXPECT_EQ(info.cbSize, 40u);
  EXPECT_TRUE(EqualRect(&info.rcMonitor, &screen))
      << info.rcMonitor.left << "," << info.rcMonitor.top << "," << info.rcMonitor.right << ","
      << info.rcMonitor.bottom;
  EXPECT_GE(info.rcWork.left, 0);
  EXPECT_LE(info.rcWork.right, 1100);
  EXPECT_LE(info.rcWork.bottom, 700);
  EXPECT_TRUE(info.dwFlags & MONITORINFOF_PRIMARY);
  // A point off the screen has no monitor without a default.
  const CMonitorInfo off(POINT{5000, 5000}, MONITOR_DEFAULTTONULL);
  EXPECT_TRUE(IsRectEmpty(&off.rcMonitor));

  // The default skin's indicator, running, saved for a person to look at.
  std::wstring skin = static_cast<const wchar_t*>(OvOSAL::OvPath(OvOSAL::OvPath::eApplicationFolder));
  if (!skin.empty() && skin.back() != L'\\') skin += L'\\';
  skin += L"Skins\\Default\\Surface.ini";
  host.indicator = std::make_unique<CActivityCtrl>();
  ASSERT_TRUE(host.indicator->Create(&host, 4711, skin.c_str(), RECT{10, 10, 30, 30}));
  {
    CBackgroundActivity work(L"Dateiinformationen laden", &host);
    ASSERT_TRUE(skintest::PumpUntil([&] { return host.indicator->IsRunning(); }));
    skintest::PumpFor(200);
    EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(host.m_hWnd,
                                                     sonvera::testing::ScreenshotPath("activity-indicator.png")));
  }
  host.indicator.reset();
  host.DestroyWindow();
}

}  // namespace
