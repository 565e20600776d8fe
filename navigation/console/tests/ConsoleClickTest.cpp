// Real clicks on the skinned buttons of the normal console, without a
// screen: a button sends press, release and click notices, and each click
// is one command of the state.
#include <gtest/gtest.h>

#include <cstdlib>

#include "navigation/console/TransportConsoleDlg.h"
#include "navigation/console/tests/ConsoleTestSupport.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace console_test;
using Lines = std::vector<std::string>;

namespace {

// Namespace-scope initialisation sets the variable ahead of the test body, so it is in place when
// the first window is created. The final 0 leaves a value already in the environment untouched.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

class TestApp : public CWinApp {
 public:
  // Ties the application object to the thread that constructs it, which is also the one that
  // creates the windows and pumps their messages.
  TestApp() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};

void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

class Console : public CTransportConsoleDlg {
 public:
  using CTransportConsoleDlg::CTransportConsoleDlg;
};

TEST(ConsoleClickTest, EachClickOfANormalConsoleButtonIsOneCommand) {
  // Allocated once and never deleted, so the application object outlives the windows of the test.
  static TestApp* app = new TestApp;
  (void)app;
  COVGUIUtils utils;
  RegisterSkinnedControlsWithDesigner();
  CTransportConsoleState* state = CTransportConsoleState::GetInstance();
  FakePlayer player;
  state->ConnectPlayer(&player);
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"Hauptfenster", WS_OVERLAPPEDWINDOW, 10, 10, 760, 160,
                              nullptr, nullptr));
  Console console(&parent);
  ASSERT_TRUE(console.Create(CTransportConsoleDlg::IDD, &parent));
  RecordingListener listener;
  state->AddListener(&listener);
  // The ids stand in the order of the expected lines below, from 6186 for Play to 34222 for
  // MasterEQ; change both lists together.
  for (UINT id : {6186u, 6185u, 6559u, 6560u, 6832u, 34222u}) {
    HWND button = ::GetDlgItem(console.GetSafeHwnd(), static_cast<int>(id));
    ASSERT_NE(button, nullptr) << id;
    ::SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ::SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    // Whatever a click posted is dispatched before the next button is pressed, which keeps the
    // commands in click order.
    Pump();
  }
  // Comparing the whole list also catches a click that yields two commands or none.
  EXPECT_EQ(listener.Heard(), Lines({"Play", "Stop", "Rewind", "Forward", "GotoPlayingSong", "MasterEQ"}));
  // The state is a singleton that outlives this test, so the local listener has to leave it before
  // it goes out of scope; the player is disconnected below for the same reason.
  state->RemoveListener(&listener);
  console.DestroyWindow();
  parent.DestroyWindow();
  Pump();
  state->ConnectPlayer(nullptr);
  state->OnApplicationClosing();
}

}  // namespace
