// The touch view's console with the default skin's layout and the layered
// window helper, without a screen: the touch console's controls, its
// commands (counted as nothing), a console without play button, and the
// layered style and alpha that CTransparentWnd gives a window, also on a
// system without the layering call.
#include <gtest/gtest.h>

#include <cstdlib>

#include "config/CRMCounterTable.h"
#include "navigation/console/TransparentWnd.h"
#include "navigation/console/TransportConsoleTouchDlg.h"
#include "navigation/console/tests/ConsoleTestSupport.h"
#include "platform/win32/gdi/Layered.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace console_test;
using Lines = std::vector<std::string>;

namespace {

// This runs during static initialisation, so the variable is set before a test body starts. The
// last argument 0 keeps a value that the environment already has, and the comma expression merely
// gives the constant its 0.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

class TestApp : public CWinApp {
 public:
  // The thread fields are filled by hand with the thread that makes the app. GetCurrentThread
  // gives a pseudo handle, which needs no closing.
  TestApp() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};
// Made on the first call and kept until the process ends, so both fixtures share one app object
// and its destructor does not run at exit.
TestApp& App() {
  static TestApp* app = new TestApp;
  return *app;
}

// Handles what is already queued and returns as soon as the queue is empty; it does not wait for
// later messages.
void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

// Reads the control's own WS_VISIBLE bit, so a hidden parent makes no difference. A missing
// control also gives false, so a test for "hidden" has to check first that the control exists.
bool IsVisible(HWND dialog, UINT id) {
  HWND item = ::GetDlgItem(dialog, static_cast<int>(id));
  return item != nullptr && (::GetWindowLongW(item, GWL_STYLE) & WS_VISIBLE) != 0;
}

class TouchConsole : public CTransportConsoleTouchDlg {
 public:
  using CTransportConsoleTouchDlg::CTransportConsoleTouchDlg;
  std::string Title() { return RecordingListener::Narrow(OvOSAL::OvString(m_title.GetText())); }
};

// A touch console whose layout places nothing.
class BareTouchConsole : public CTransportConsoleTouchDlg {
 public:
  using CTransportConsoleTouchDlg::CTransportConsoleTouchDlg;
  // With null in place of a file name, the play button gets no window, which the test of the play
  // state messages needs.
  const wchar_t* GetLayoutFileName() const override { return nullptr; }
};

class TransportConsoleTouchDlgTest : public ::testing::Test {
 protected:
  // The app and the control classes come before the first window. The listener joins last; if the
  // parent window can't be made, the assertion leaves SetUp before that, and TearDown still runs.
  void SetUp() override {
    App();
    RegisterSkinnedControlsWithDesigner();
    state = CTransportConsoleState::GetInstance();
    state->ConnectPlayer(&player);
    state->ConnectHost(&host);
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"Touch", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 700,
                                200, nullptr, nullptr));
    state->AddListener(&listener);
  }
  // The state is a singleton that outlives the fixture, while player, host and listener are the
  // fixture's members. They have to be taken out here, or the next test would meet dangling
  // pointers.
  void TearDown() override {
    state->RemoveListener(&listener);
    parent.DestroyWindow();
    Pump();
    state->ConnectPlayer(nullptr);
    state->ConnectHost(nullptr);
    state->OnApplicationClosing();
  }
  // Declared first and therefore destroyed last, after the parent window object and the fakes.
  COVGUIUtils utils;
  CTransportConsoleState* state = nullptr;
  FakePlayer player;
  FakeHost host;
  RecordingListener listener;
  CWnd parent;
};

TEST_F(TransportConsoleTouchDlgTest, TheLayoutPlacesItsControlsAndTheRecordBoxStaysHidden) {
  CFileInfo record;
  record.SetPathText(L"C:\\Musik\\lied.mp3");
  record.SetTitle(L"Lied");
  // Set before the console exists: the title check below shows that a new console fetches the
  // record from the state by itself.
  state->SetTrackInfo(record, 0);
  TouchConsole console(&parent);
  ASSERT_TRUE(console.Create(CTransportConsoleTouchDlg::IDD, &parent));
  HWND dialog = console.GetSafeHwnd();
  EXPECT_EQ(console.Title(), "Lied") << "the remembered record's title";
  for (UINT id : {6560u, 6186u, 6185u, 6559u, 6832u, 6315u, 2300u, 2312u, 6221u, 6933u})
    EXPECT_TRUE(IsVisible(dialog, id)) << id;
  // Checked before the visibility, because IsVisible would also answer false for a control that
  // isn't there.
  ASSERT_NE(::GetDlgItem(dialog, 6844), nullptr) << "the template's record box";
  EXPECT_FALSE(IsVisible(dialog, 6844));
  ASSERT_NE(console.GetPositionFader(), nullptr);
  EXPECT_EQ(::GetDlgCtrlID(console.GetPositionFader()->GetSafeHwnd()), 6262);
  EXPECT_NE(::GetWindowLongW(dialog, GWL_STYLE) & WS_CHILD, 0);
  console.DestroyWindow();
}

TEST_F(TransportConsoleTouchDlgTest, ItsCommandsReachTheStateAndCountNothing) {
  CTransportConsoleTouchDlg console(&parent);
  ASSERT_TRUE(console.Create(CTransportConsoleTouchDlg::IDD, &parent));
  // The counters are globals that other tests may have raised, so their sum is compared before and
  // after instead of with zero.
  const int counted = g_crmPLAY_CONTROL_Play_Main + g_crmPLAY_CONTROL_Play_Mini + g_crmPLAY_CONTROL_Stop_Main +
                      g_crmPLAY_CONTROL_Stop_Mini + g_crmPLAY_CONTROL_Forward_Main +
                      g_crmPLAY_CONTROL_Forward_Mini + g_crmPLAY_CONTROL_Rewind_Main + g_crmPLAY_CONTROL_Rewind_Mini;
  // Each id goes out with notification code 0, as a button click does. Six commands are sent and
  // five are heard, in the order of the ids: 6560 is Forward, 6186 Play, 6559 Rewind, 6185 Stop,
  // 6832 GotoPlayingSong.
  for (UINT id : {6560u, 6186u, 6559u, 6185u, 6832u, 6844u}) console.SendMessage(WM_COMMAND, id, 0);
  EXPECT_EQ(listener.Heard(), Lines({"Forward", "Play", "Rewind", "Stop", "GotoPlayingSong"}))
      << "the record box has no handler";
  for (ITransportConsoleDlg* from : listener.Consoles()) EXPECT_EQ(from, &console);
  EXPECT_EQ(g_crmPLAY_CONTROL_Play_Main + g_crmPLAY_CONTROL_Play_Mini + g_crmPLAY_CONTROL_Stop_Main +
                g_crmPLAY_CONTROL_Stop_Mini + g_crmPLAY_CONTROL_Forward_Main + g_crmPLAY_CONTROL_Forward_Mini +
                g_crmPLAY_CONTROL_Rewind_Main + g_crmPLAY_CONTROL_Rewind_Mini,
            counted);
  console.DestroyWindow();
}

TEST_F(TransportConsoleTouchDlgTest, WithoutAPlayButtonPlayStateMessagesDoNothing) {
  BareTouchConsole console(&parent);
  ASSERT_TRUE(console.Create(CTransportConsoleTouchDlg::IDD, &parent));
  EXPECT_EQ(console.GetPlayButton().GetSafeHwnd(), nullptr);
  // The codes are first sent straight to the window, then the state reports playing itself. The
  // test passes if the console still has its window afterwards.
  for (int code : {2, 3, 4}) console.SendMessage(CBaseTransportConsoleDlg::kConsoleMessage, code, 0);
  state->OnPlayerPlaying(0);
  Pump();
  EXPECT_NE(console.GetSafeHwnd(), nullptr);
  console.DestroyWindow();
}

class TransparentWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    for (CWnd* w : {&first, &second})
      ASSERT_TRUE(w->CreateEx(0, AfxRegisterWndClass(0), L"Fenster", WS_POPUP | WS_VISIBLE, 0, 0, 100, 50, nullptr,
                              nullptr));
  }
  void TearDown() override {
    // The lookup result is static and shared by all helpers, so a test that switched it off must
    // not leave it so for the next one.
    CTransparentWnd::ResetLayeringLookupForTesting(true);
    first.DestroyWindow();
    second.DestroyWindow();
  }
  static bool Layered(CWnd& w) { return (::GetWindowLongW(w.GetSafeHwnd(), GWL_EXSTYLE) & WS_EX_LAYERED) != 0; }
  CWnd first, second;
};

TEST_F(TransparentWndTest, TheAlphaReachesTheLayeredWindowAndMovesWithIt) {
  CTransparentWnd transparent;
  EXPECT_EQ(transparent.GetAlpha(), 255);
  EXPECT_EQ(transparent.GetColourKey(), 0xFFFFFFu);
  ASSERT_TRUE(CTransparentWnd::IsLayeringSupported());
  transparent.SetWindow(first.GetSafeHwnd());
  EXPECT_TRUE(Layered(first));
  transparent.SetAlpha(100);
  COLORREF key = 0;
  BYTE alpha = 0;
  DWORD flags = 0;
  // The values are read back from the window system, not from the helper, which proves that the
  // alpha of 100 arrived at the window.
  ASSERT_TRUE(::GetLayeredWindowAttributes(first.GetSafeHwnd(), &key, &alpha, &flags));
  EXPECT_EQ(alpha, 100);
  EXPECT_EQ(flags, static_cast<DWORD>(LWA_ALPHA));
  EXPECT_EQ(key, 0xFFFFFFu);
  // Another window: the first loses its layered style.
  transparent.SetWindow(second.GetSafeHwnd());
  EXPECT_FALSE(Layered(first));
  EXPECT_TRUE(Layered(second));
  // The alpha set for the first window stays in the helper, and this call puts it on the second.
  transparent.Apply();
  ASSERT_TRUE(::GetLayeredWindowAttributes(second.GetSafeHwnd(), &key, &alpha, &flags));
  EXPECT_EQ(alpha, 100);
  // Null: the window set before loses the style, none is set.
  transparent.SetWindow(nullptr);
  EXPECT_FALSE(Layered(second));
  EXPECT_EQ(transparent.GetWindow(), nullptr);
  transparent.SetAlpha(50);  // nothing to apply to
  EXPECT_EQ(transparent.GetAlpha(), 50);
}

TEST_F(TransparentWndTest, TheDestructorLeavesTheStyle) {
  {
    CTransparentWnd transparent;
    transparent.SetWindow(first.GetSafeHwnd());
  }
  // The inner block has ended, so the helper's destructor has already run when the style is
  // checked.
  EXPECT_TRUE(Layered(first));
}

TEST_F(TransparentWndTest, WithoutTheLayeringCallTheAlphaIsOnlyStored) {
  CTransparentWnd transparent;
  transparent.SetWindow(first.GetSafeHwnd());
  // Set while the call is still available. The later 30 must then show up in GetAlpha but not on
  // the window, which keeps 200.
  transparent.SetAlpha(200);
  CTransparentWnd::ResetLayeringLookupForTesting(false);
  EXPECT_FALSE(CTransparentWnd::IsLayeringSupported());
  transparent.SetAlpha(30);
  EXPECT_EQ(transparent.GetAlpha(), 30);
  COLORREF key = 0;
  BYTE alpha = 0;
  DWORD flags = 0;
  ASSERT_TRUE(::GetLayeredWindowAttributes(first.GetSafeHwnd(), &key, &alpha, &flags));
  EXPECT_EQ(alpha, 200) << "the screen keeps the alpha it had";
  CTransparentWnd::ResetLayeringLookupForTesting(true);
  EXPECT_TRUE(CTransparentWnd::IsLayeringSupported()) << "looked up again";
}

}  // namespace
