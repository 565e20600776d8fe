// The tray icon as the auto-update client uses it, on a real X server with
// `trayer` as the notification area: the icon docks, its balloon is
// clicked (event 3), the click on the icon that follows counts only from
// its button up (event 5), and a restarted tray gets the icon back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "navigation/shell/SystemTray.h"
#include "platform/mfc/WinApp.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XTray.h"
#include "platform/win32/gdi/Icons.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace sonvera::testing;

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};

struct Listener : ISystemTray {
  std::vector<int> events;
  void OnTrayEvent(int code) override { events.push_back(code); }
  void CustomizeMenu(CMenu*) override {}
  bool Has(int code) const {
    for (int e : events)
      if (e == code) return true;
    return false;
  }
};

bool PumpUntil(const std::function<bool()>& pred, std::chrono::seconds limit = std::chrono::seconds(30)) {
  auto until = Clock::now() + limit;
  for (;;) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    if (pred()) return true;
    if (Clock::now() >= until) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

void Click(const TreeWindow& w) {
  auto r = RunTool({"xdotool", "mousemove", std::to_string(w.x + w.width / 2),
                    std::to_string(w.y + w.height / 2), "click", "1"});
  ASSERT_EQ(0, r.exitCode) << r.err;
}

TEST(SystemTrayX11, BalloonClickThenIconClickAndATrayRestart) {
  static TestApp app;
  CWnd main;
  ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), L"Hauptfenster", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                            nullptr, nullptr));
  app.m_pMainWnd = &main;

  Trayer trayer;
  ASSERT_TRUE(trayer.Start());
  ASSERT_TRUE(PumpUntil(TrayOwned));

  Listener listener;
  CSystemTray* tray = CSystemTray::GetInstance();
  ASSERT_NE(nullptr, tray);
  tray->AddListener(&listener);
  ASSERT_TRUE(tray->Create(nullptr, 32769, L"Eine neue Version ist verfügbar.", LoadIconW(nullptr, IDI_APPLICATION),
                           0, false, L"Klicken Sie hier, um die neue Version zu laden.", L"Neue Version von Sonvera",
                           NIIF_INFO, 30));
  TreeWindow icon, balloon;
  ASSERT_TRUE(PumpUntil([&] {
    return FindTreeWindow("Eine neue Version ist verfügbar.", icon) && icon.indent > TopLevelIndent() &&
           icon.width > 1;
  }));
  ASSERT_TRUE(PumpUntil([&] { return listener.Has(ISystemTray::eBalloonShown); }));
  EXPECT_TRUE(tray->IsBalloonShown());
  ASSERT_TRUE(PumpUntil([&] { return FindTreeWindow("Neue Version von Sonvera", balloon); }));

  Click(balloon);
  ASSERT_TRUE(PumpUntil([&] { return listener.Has(ISystemTray::eBalloonClicked); }));
  EXPECT_FALSE(tray->IsBalloonShown());

  listener.events.clear();
  // Where the icon is now: the tray may have laid its icons out again while
  // the balloon went (under load that comes late).
  ASSERT_TRUE(PumpUntil([&] {
    return FindTreeWindow("Eine neue Version ist verfügbar.", icon) && icon.indent > TopLevelIndent() &&
           icon.width > 1;
  }));
  Click(icon);
  // A click that a loaded X server lost (seen once in a full parallel run)
  // is given once more.
  if (!PumpUntil([&] { return listener.Has(ISystemTray::eLeftButtonUp); }, std::chrono::seconds(10))) Click(icon);
  ASSERT_TRUE(PumpUntil([&] { return listener.Has(ISystemTray::eLeftButtonUp); }));
  // The button down re-armed the icon without an event of its own: only
  // button-up events are reported.
  ASSERT_FALSE(listener.events.empty());
  for (int event : listener.events) EXPECT_EQ(ISystemTray::eLeftButtonUp, event);

  // A new tray: "TaskbarCreated" brings the shown icon back.
  trayer.Stop();
  ASSERT_TRUE(PumpUntil([] { return !TrayOwned(); }));
  ASSERT_TRUE(trayer.Start());
  EXPECT_TRUE(PumpUntil([&] {
    return FindTreeWindow("Eine neue Version ist verfügbar.", icon) && icon.indent > TopLevelIndent();
  })) << "the icon did not come back to the new tray";
  EXPECT_FALSE(tray->IsShowPending());

  // Closing the application removes the icon.
  tray->RemoveListener(&listener);
  tray->OnApplicationClosing();
  EXPECT_TRUE(PumpUntil([&] { return !FindTreeWindow("Eine neue Version ist verfügbar.", icon); }));
  trayer.Stop();
  app.m_pMainWnd = nullptr;
  main.DestroyWindow();
}

}  // namespace
