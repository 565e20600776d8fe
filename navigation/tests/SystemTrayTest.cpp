// The tray icon's states and notifications, with the shell call replaced by
// a recorder that answers as the notification area would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "navigation/shell/SystemTray.h"
#include "platform/mfc/Menu.h"
#include "platform/mfc/ModuleState.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"

namespace {

// The initializer runs before main, so the variable is in place before a test creates its first
// window. The last argument 0 keeps a value that the environment already has.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

constexpr UINT kCallback = 32769;  // WM_APP + 1
constexpr UINT kMenuIconId = 5;
constexpr UINT kFirstCommand = 4711;

// Holds a copy of the structure rather than the pointer, because the tray goes on changing its own
// data after the call: the balloon text in the recorded add is already gone from GetIconData()
// when Create returns.
struct Call {
  DWORD message;
  NOTIFYICONDATAW data;
};
std::vector<Call> g_calls;
std::vector<BOOL> g_answers;  // the next answers, front first; TRUE when empty

// Takes one queued answer per call. With g_answers = {FALSE, TRUE} the first call fails, the
// second succeeds, and later ones get TRUE again because the queue is empty.
BOOL Record(DWORD message, PNOTIFYICONDATAW data) {
  g_calls.push_back({message, *data});
  if (g_answers.empty()) return TRUE;
  BOOL answer = g_answers.front();
  g_answers.erase(g_answers.begin());
  return answer;
}

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};
TestApp& App() {
  // Made on first use and never deleted, so that no destructor of the application object runs
  // among the other statics at process exit.
  static TestApp* app = new TestApp;
  return *app;
}

struct Listener : ISystemTray {
  std::vector<int> events;
  int menus = 0;
  bool emptyMenu = true;
  void OnTrayEvent(int code) override { events.push_back(code); }
  // Counts the call first, then empties the menu from the front. Deleting position 0 moves the
  // rest up, so the loop ends when the count reaches 0.
  void CustomizeMenu(CMenu* menu) override {
    ++menus;
    // An empty menu is not tracked, so the test never waits in a menu loop.
    if (emptyMenu)
      while (menu->GetMenuItemCount() > 0) menu->DeleteMenu(0, MF_BYPOSITION);
  }
};

class MainWindow : public CWnd {
 public:
  std::vector<UINT> commands;
  // The low word of wParam is the command id; the high word carries the notification code and
  // would spoil the comparison. TRUE marks the command as handled.
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    commands.push_back(LOWORD(wParam));
    return TRUE;
  }
};

// Empties the thread's queue without waiting. Posted messages reach a window only through such a
// loop, so tests call this before they look at main.commands.
void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

class SystemTrayTest : public ::testing::Test {
 protected:
  // The recorder has to be installed before the tray object exists and makes its first call. The
  // main window comes first too, since notifications are ignored while m_pMainWnd is null.
  void SetUp() override {
    App();
    // The fixture is set up anew for each test but resources last for the whole process, so the
    // static makes the registration happen once.
    static bool menuRegistered = [] {
      using namespace sonvera::win32::res;
      sonvera::win32::RegisterResource(AfxGetResourceHandle(), RT_MENU, MAKEINTRESOURCEW(kMenuIconId), 0,
                       BuildMenuTemplate({Popup(L"Tray", {Item(L"Öffnen", kFirstCommand),
                                                          Item(L"Beenden", kFirstCommand + 1)})}));
      return true;
    }();
    (void)menuRegistered;
    ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), L"Hauptfenster", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                              nullptr, nullptr));
    App().m_pMainWnd = &main;
    previous = CSystemTray::SetNotifyIconCall(&Record);
    g_calls.clear();
    g_answers.clear();
    tray = new CSystemTray;
    tray->AddListener(&listener);
  }
  // The tray is deleted while the recorder is still installed, because the destructor of a shown
  // icon sends NIM_DELETE. The last Pump keeps messages left in the queue from reaching the next
  // test.
  void TearDown() override {
    delete tray;
    CSystemTray::SetNotifyIconCall(previous);
    App().m_pMainWnd = nullptr;
    main.DestroyWindow();
    Pump();
  }
  // Hands back the result of Create, so tests can use it for refused and failed calls as well. The
  // icon id defaults to 0, which has no menu.
  bool CreateDefault(UINT seconds = 15, bool hidden = false, UINT iconId = 0) {
    return tray->Create(nullptr, kCallback, L"Eine neue Version ist verfügbar.", nullptr, iconId, hidden,
                        L"Klicken Sie hier, um die neue Version zu laden.", L"Neue Version von Sonvera", NIIF_INFO,
                        seconds);
  }
  // Speaks to the tray's window as the notification area does: icon id in wParam, mouse or balloon
  // message in lParam. SendMessageW returns after the handler has run, so listener.events can be
  // read at once.
  LRESULT Send(UINT iconId, UINT mouse) {
    return ::SendMessageW(tray->GetSafeHwnd(), kCallback, iconId, mouse);
  }

  MainWindow main;
  // A raw pointer, since several tests delete the object midway. They must leave a new object or
  // null here, because TearDown deletes whatever the pointer holds.
  CSystemTray* tray = nullptr;
  Listener listener;
  CSystemTray::NotifyIconCall previous = nullptr;
};

TEST_F(SystemTrayTest, CreateAddsTheIconWithTipBalloonAndItsOwnWindow) {
  ASSERT_TRUE(CreateDefault());
  ASSERT_EQ(1u, g_calls.size());
  const NOTIFYICONDATAW& sent = g_calls[0].data;
  EXPECT_EQ(NIM_ADD, g_calls[0].message);
  EXPECT_EQ(952u, sent.cbSize);
  EXPECT_EQ(tray->GetSafeHwnd(), sent.hWnd);
  EXPECT_EQ(kCallback, sent.uCallbackMessage);
  // No NIF_STATE for an icon that starts visible. A hidden one sends NIF_STATE in the place of
  // NIF_INFO.
  EXPECT_EQ(NIF_TIP | NIF_ICON | NIF_MESSAGE | NIF_INFO, sent.uFlags);
  EXPECT_EQ(std::wstring(L"Eine neue Version ist verfügbar."), sent.szTip);
  EXPECT_EQ(std::wstring(L"Klicken Sie hier, um die neue Version zu laden."), sent.szInfo);
  EXPECT_EQ(std::wstring(L"Neue Version von Sonvera"), sent.szInfoTitle);
  EXPECT_EQ(NIIF_INFO, sent.dwInfoFlags);
  EXPECT_EQ(15000u, sent.uTimeout);
  // Later modifications show no balloon.
  EXPECT_EQ(0, tray->GetIconData().szInfo[0]);
  EXPECT_TRUE(tray->IsCreated());
  EXPECT_FALSE(tray->IsRemoved());
  EXPECT_FALSE(tray->IsHidden());
  // A second Create is refused.
  EXPECT_FALSE(CreateDefault());
  EXPECT_EQ(1u, g_calls.size());
}

// Create holds the time between 10 and 30 seconds: 5 becomes 10000 ms, 29 stays 29000 and 60
// becomes 30000. ShowBalloon just multiplies by 1000, so the same 5 gives 5000 and 0 gives 0.
TEST_F(SystemTrayTest, BalloonTimesAreHeldInCreateAndTakenAsTheyAreInShowBalloon) {
  struct Case {
    UINT seconds;
    UINT createMs;
  };
  for (Case c : {Case{5, 10000}, Case{10, 10000}, Case{29, 29000}, Case{60, 30000}, Case{0, 10000}}) {
    SCOPED_TRACE(c.seconds);
    // An object refuses a second Create, so each case needs a new one. Deleting comes before the
    // clear, which also drops the NIM_DELETE of the case before.
    delete tray;
    tray = new CSystemTray;
    g_calls.clear();
    ASSERT_TRUE(CreateDefault(c.seconds));
    EXPECT_EQ(c.createMs, g_calls.back().data.uTimeout);
    ASSERT_TRUE(tray->ShowBalloon(L"Text", L"Titel", NIIF_WARNING, c.seconds));
    EXPECT_EQ(NIM_MODIFY, g_calls.back().message);
    EXPECT_EQ(NIF_INFO, g_calls.back().data.uFlags);
    EXPECT_EQ(c.seconds * 1000, g_calls.back().data.uTimeout);
    EXPECT_EQ(NIIF_WARNING, g_calls.back().data.dwInfoFlags);
  }
}

TEST_F(SystemTrayTest, LongTextsAreCutToFitTheirFieldsWithTheirTerminator) {
  const std::wstring tip(300, L't'), text(400, L'x'), title(100, L'y');
  ASSERT_TRUE(tray->Create(nullptr, kCallback, tip.c_str(), nullptr, 0, false, text.c_str(), title.c_str(), 0, 10));
  const NOTIFYICONDATAW& added = g_calls.back().data;
  // wcsnlen would return the full 128 if no terminator fitted in the field, so 127 proves both the
  // cut and the terminator. The same goes for 255 of 256 and 63 of 64.
  EXPECT_EQ(127u, wcsnlen(added.szTip, 128));
  EXPECT_EQ(255u, wcsnlen(added.szInfo, 256));
  EXPECT_EQ(63u, wcsnlen(added.szInfoTitle, 64));
  ASSERT_TRUE(tray->ShowBalloon(text.c_str(), title.c_str(), 0, 10));
  // Taken anew from g_calls: the push_back in Record may have moved the vector's storage, and
  // `added` must not be used from here on.
  const NOTIFYICONDATAW& modified = g_calls.back().data;
  EXPECT_EQ(255u, wcsnlen(modified.szInfo, 256));
  EXPECT_EQ(63u, wcsnlen(modified.szInfoTitle, 64));
  // No title: an empty one.
  ASSERT_TRUE(tray->ShowBalloon(L"Text", nullptr, 0, 10));
  EXPECT_EQ(0, g_calls.back().data.szInfoTitle[0]);
}

// A click on the balloon is followed by a button down on the icon, which must not be reported as a
// second action. The tray swallows that one button down and reports the button up and later clicks
// as usual.
TEST_F(SystemTrayTest, ClickOnABalloonDoesNotCountAsClickOnTheIcon) {
  ASSERT_TRUE(CreateDefault());
  EXPECT_TRUE(Send(0, NIN_BALLOONSHOW));
  EXPECT_TRUE(tray->IsBalloonShown());
  EXPECT_TRUE(Send(0, NIN_BALLOONUSERCLICK));
  EXPECT_FALSE(tray->IsBalloonShown());
  Send(0, WM_LBUTTONDOWN);  // the click that hit the balloon: re-arms only
  Send(0, WM_LBUTTONUP);
  Send(0, WM_LBUTTONDOWN);
  EXPECT_EQ((std::vector<int>{ISystemTray::eBalloonShown, ISystemTray::eBalloonClicked, ISystemTray::eLeftButtonUp,
                              ISystemTray::eLeftButtonDown}),
            listener.events);
  listener.events.clear();
  // A balloon that times out or is hidden leaves nothing to swallow. Neither does a balloon click
  // that arrives with no balloon shown, so the button down after it is reported.
  EXPECT_TRUE(Send(0, NIN_BALLOONSHOW));
  EXPECT_TRUE(Send(0, NIN_BALLOONTIMEOUT));
  EXPECT_TRUE(Send(0, NIN_BALLOONSHOW));
  EXPECT_TRUE(Send(0, NIN_BALLOONHIDE));
  EXPECT_FALSE(tray->IsBalloonShown());
  // A click without a balloon on screen still counts.
  EXPECT_TRUE(Send(0, NIN_BALLOONUSERCLICK));
  Send(0, WM_LBUTTONDOWN);
  EXPECT_EQ((std::vector<int>{ISystemTray::eBalloonShown, ISystemTray::eBalloonTimedOut, ISystemTray::eBalloonShown,
                              ISystemTray::eBalloonHidden, ISystemTray::eBalloonClicked,
                              ISystemTray::eLeftButtonDown}),
            listener.events);
}

TEST_F(SystemTrayTest, NotificationsOfAnotherIconOrWithoutACommandWindowAreIgnored) {
  ASSERT_TRUE(CreateDefault());
  // The icon was created with id 0, so a notification for id 3 belongs to some other icon and
  // returns 0.
  EXPECT_EQ(0, Send(3, WM_LBUTTONDOWN));
  App().m_pMainWnd = nullptr;
  EXPECT_EQ(FALSE, Send(0, WM_LBUTTONDOWN));
  EXPECT_TRUE(listener.events.empty());
}

TEST_F(SystemTrayTest, MenuOfTheIconIdGoesToListenersAndTheDefaultRunsOnDoubleClick) {
  ASSERT_TRUE(CreateDefault(15, false, kMenuIconId));
  EXPECT_TRUE(Send(kMenuIconId, WM_RBUTTONUP));
  EXPECT_EQ(1, listener.menus);
  // The default entry by position: the command at that place of the menu.
  tray->SetDefaultMenuItem(1, true);
  EXPECT_TRUE(Send(kMenuIconId, WM_LBUTTONDBLCLK));
  // With false the number is itself the command id and needs no entry in the menu, which holds
  // just 4711 and 4712.
  tray->SetDefaultMenuItem(1234, false);
  EXPECT_TRUE(Send(kMenuIconId, WM_LBUTTONDBLCLK));
  Pump();
  EXPECT_EQ((std::vector<UINT>{kFirstCommand + 1, 1234}), main.commands);
  // Icon id 0 has no menu: neither the right button nor a double click does anything.
  delete tray;
  // The id is fixed by Create, so id 0 needs a new object, and that object knows no listeners
  // until one is added.
  tray = new CSystemTray;
  tray->AddListener(&listener);
  ASSERT_TRUE(CreateDefault());
  main.commands.clear();
  EXPECT_FALSE(Send(0, WM_RBUTTONUP));
  tray->SetDefaultMenuItem(0, true);
  EXPECT_FALSE(Send(0, WM_LBUTTONDBLCLK));
  Pump();
  EXPECT_TRUE(main.commands.empty());
  // Still the one call from the first half, as the same listener was attached to both objects.
  EXPECT_EQ(1, listener.menus);
}

TEST_F(SystemTrayTest, FailedAddIsRetriedWhenTheTaskbarComesBack) {
  // Fails just the first call, the NIM_ADD. The object is then removed, hidden and pending at
  // once, and being removed is what makes the later ShowIcon send NIM_ADD.
  g_answers = {FALSE};
  EXPECT_FALSE(CreateDefault());
  EXPECT_TRUE(tray->IsRemoved());
  EXPECT_TRUE(tray->IsHidden());
  EXPECT_TRUE(tray->IsShowPending());
  // Hidden after the failure, so a new taskbar alone does not bring it.
  g_calls.clear();
  ::SendMessageW(tray->GetSafeHwnd(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_TRUE(g_calls.empty());
  // ShowIcon adds it.
  EXPECT_TRUE(tray->ShowIcon());
  ASSERT_FALSE(g_calls.empty());
  EXPECT_EQ(NIM_ADD, g_calls.back().message);
  EXPECT_FALSE(tray->IsRemoved());
  EXPECT_FALSE(tray->IsHidden());
}

TEST_F(SystemTrayTest, NewTaskbarBringsAShownIconBackAndLeavesAHiddenOneAway) {
  ASSERT_TRUE(CreateDefault());
  g_calls.clear();
  // Registering the same string gives the same message number throughout the session, so sending
  // it to the tray's window looks like the shell's own announcement.
  const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  ::SendMessageW(tray->GetSafeHwnd(), taskbarCreated, 0, 0);
  ASSERT_EQ(1u, g_calls.size());
  EXPECT_EQ(NIM_ADD, g_calls[0].message);
  EXPECT_EQ(NIF_TIP | NIF_ICON | NIF_MESSAGE | NIF_INFO, g_calls[0].data.uFlags);
  EXPECT_EQ(0, g_calls[0].data.szInfo[0]);  // the balloon is not shown again
  EXPECT_FALSE(tray->IsShowPending());

  // Hidden icon (state NIS_HIDDEN): it stays away, and ShowIcon adds it anew
  // as the new taskbar does not know it.
  delete tray;
  tray = new CSystemTray;
  g_calls.clear();
  ASSERT_TRUE(CreateDefault(15, true));
  ASSERT_EQ(1u, g_calls.size());
  // Balloon text was passed here too, but a hidden icon sends its state and leaves NIF_INFO out.
  EXPECT_EQ(NIF_TIP | NIF_ICON | NIF_MESSAGE | NIF_STATE, g_calls[0].data.uFlags);
  EXPECT_EQ(NIS_HIDDEN, g_calls[0].data.dwState);
  EXPECT_TRUE(tray->IsHidden());
  ::SendMessageW(tray->GetSafeHwnd(), taskbarCreated, 0, 0);
  EXPECT_EQ(1u, g_calls.size());
  EXPECT_TRUE(tray->ShowIcon());
  // An add, whereas ShowIcon without a new taskbar sends NIM_MODIFY for a hidden icon.
  EXPECT_EQ(NIM_ADD, g_calls.back().message);
  EXPECT_FALSE(tray->IsHidden());
}

TEST_F(SystemTrayTest, ShowIconOfAHiddenIconChangesItsStateAndRemoveIconDeletesIt) {
  ASSERT_TRUE(CreateDefault(15, true));
  g_calls.clear();
  EXPECT_TRUE(tray->ShowIcon());
  ASSERT_EQ(1u, g_calls.size());
  EXPECT_EQ(NIM_MODIFY, g_calls[0].message);
  EXPECT_EQ(NIF_STATE, g_calls[0].data.uFlags);
  // State 0 under the mask NIS_HIDDEN clears that bit alone and leaves the other state bits as
  // they are.
  EXPECT_EQ(0u, g_calls[0].data.dwState);
  EXPECT_EQ(NIS_HIDDEN, g_calls[0].data.dwStateMask);
  EXPECT_FALSE(tray->IsHidden());
  EXPECT_TRUE(tray->ShowIcon());  // shown already: nothing sent
  EXPECT_EQ(1u, g_calls.size());
  EXPECT_TRUE(tray->RemoveIcon());
  EXPECT_EQ(NIM_DELETE, g_calls.back().message);
  EXPECT_TRUE(tray->IsRemoved());
  EXPECT_TRUE(tray->RemoveIcon());  // removed already: nothing sent
  // One modify and one delete; the repeated ShowIcon and RemoveIcon added nothing.
  EXPECT_EQ(2u, g_calls.size());
  // Destruction removes a shown icon.
  EXPECT_TRUE(tray->ShowIcon());
  delete tray;
  // Keeps TearDown from deleting the object a second time.
  tray = nullptr;
  EXPECT_EQ(NIM_DELETE, g_calls.back().message);
}

TEST_F(SystemTrayTest, WorkAreaChangeKeepsAnIconThatIsStillThere) {
  ASSERT_TRUE(CreateDefault());
  g_calls.clear();
  // The add is tried first. When it fails, a modify tells whether the icon is still there or
  // really gone.
  g_answers = {FALSE, TRUE};  // the add fails because the icon exists; the modify finds it
  ::SendMessageW(tray->GetSafeHwnd(), WM_WININICHANGE, 47, 0);
  ASSERT_EQ(2u, g_calls.size());
  EXPECT_EQ(NIM_ADD, g_calls[0].message);
  EXPECT_EQ(NIM_MODIFY, g_calls[1].message);
  EXPECT_FALSE(tray->IsHidden());
  EXPECT_FALSE(tray->IsShowPending());
  // Gone for real: hidden and pending until the next taskbar.
  g_answers = {FALSE, FALSE};
  ::SendMessageW(tray->GetSafeHwnd(), WM_WININICHANGE, 47, 0);
  EXPECT_TRUE(tray->IsHidden());
  EXPECT_TRUE(tray->IsShowPending());
}

}  // namespace

// In a real process the singleton is reached through GetInstance.
TEST(SystemTraySingleton, GetInstanceMakesOneObject) {
  // Runs without the fixture, so the recorder is not installed; the test looks at the object's
  // identity and state and never calls Create.
  CSystemTray* first = CSystemTray::GetInstance();
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(first, CSystemTray::GetInstance());
  EXPECT_FALSE(first->IsCreated());
}
