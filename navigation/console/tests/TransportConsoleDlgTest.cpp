// The normal transport console with the default skin's layout, without a
// screen: the layout places its controls and the position fader, the
// recording codes show their texts, the crossfade menu marks and sets the
// time, the progress area follows the number of tasks, and its commands
// reach a listener of the state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "app/SleepTimer.h"
#include "config/SettingsPlayer.h"
#include "navigation/console/TransportConsoleDlg.h"
#include "navigation/console/tests/ConsoleTestSupport.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace console_test;
using Lines = std::vector<std::string>;

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};
TestApp& App() {
  static TestApp* app = new TestApp;
  return *app;
}

void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

class Console : public CTransportConsoleDlg {
 public:
  explicit Console(CWnd* parent) : CTransportConsoleDlg(parent) {}
  UINT RunCrossfadeMenu(UINT checked, POINT) override {
    menuChecks.push_back(checked);
    return menuAnswer;
  }
  int GetCrossfadeTime() override { return crossfade; }
  bool HasDeckSetup(int deck) override { return deck >= 0 && deck <= 2; }
  void SeekCurrentDeck(float percent) override { seeks.push_back(percent); }
  void SetCrossfadeTime(int milliseconds) override { crossfade = milliseconds; }
  bool IsVisible(UINT id) {
    HWND item = ::GetDlgItem(m_hWnd, id);
    return item != nullptr && (::GetWindowLongW(item, GWL_STYLE) & WS_VISIBLE) != 0;
  }
  int Check(UINT id) {
    COV_UniButton* button = GetUniButton(id);
    return button != nullptr ? button->GetCheck() : -1;
  }
  std::vector<UINT> menuChecks;
  std::vector<float> seeks;
  UINT menuAnswer = 0;
  int crossfade = 0;
};

class TransportConsoleDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    RegisterSkinnedControlsWithDesigner();
    state = CTransportConsoleState::GetInstance();
    state->ConnectPlayer(&player);
    state->ConnectHost(&host);
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"Hauptfenster", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10,
                                10, 760, 160, nullptr, nullptr));
    console = std::make_unique<Console>(&parent);
    ASSERT_TRUE(console->Create(CTransportConsoleDlg::IDD, &parent));
    state->AddListener(&listener);
    Pump();
  }
  void TearDown() override {
    state->RemoveListener(&listener);
    if (console->GetSafeHwnd() != nullptr) console->DestroyWindow();
    console.reset();
    parent.DestroyWindow();
    Pump();
    state->ConnectPlayer(nullptr);
    state->ConnectHost(nullptr);
    state->OnApplicationClosing();
  }
  COVGUIUtils utils;
  CTransportConsoleState* state = nullptr;
  FakePlayer player;
  FakeHost host;
  RecordingListener listener;
  CWnd parent;
  std::unique_ptr<Console> console;
};

TEST_F(TransportConsoleDlgTest, TheLayoutPlacesTheControlsAndThePositionFader) {
  for (UINT id : {6559u, 6186u, 6185u, 6560u, 2304u, 7251u, 6768u, 6832u, 6315u, 2300u, 5655u, 4589u, 6919u, 6920u,
                  6221u, 2312u, 6844u, 6852u, 34222u, 2315u, 2317u, 32814u, 6265u, 6933u})
    EXPECT_TRUE(console->IsVisible(id)) << id;
  // Hidden at the start: the second loop button (loop off), discover song,
  // the tour toggle and the abort button.
  for (UINT id : {7252u, 6921u, 7203u, 6831u}) EXPECT_FALSE(console->IsVisible(id)) << id;
  ASSERT_NE(console->GetPositionFader(), nullptr);
  HWND fader = console->GetPositionFader()->GetSafeHwnd();
  ASSERT_NE(fader, nullptr);
  EXPECT_EQ(::GetDlgCtrlID(fader), 6262);
  RECT r{};
  ::GetWindowRect(fader, &r);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_NE(console->GetMeterTimerId(), 0u);
}

TEST_F(TransportConsoleDlgTest, RecordingShowsStartedRunningAndThenNothing) {
  struct Step {
    void (CTransportConsoleState::*event)();
    const wchar_t* text;
    int pressed;
  } steps[] = {
      {&CTransportConsoleState::OnRecordStarted, L"Aufnahme gestartet...", 1},
      {&CTransportConsoleState::OnRecordRunning, L"Aufnahme l\u00e4uft...", 1},
      {&CTransportConsoleState::OnRecordStopped, L"", 0},
  };
  for (const Step& step : steps) {
    (state->*step.event)();
    Pump();
    EXPECT_EQ(console->GetStatusText(), OvOSAL::OvString(step.text));
    EXPECT_EQ(console->Check(CTransportConsoleDlg::IDC_RECORD), step.pressed);
  }
}

TEST_F(TransportConsoleDlgTest, ACrossfadeTimeWithoutItemMarksNothingAndKeinSetsZero) {
  console->crossfade = 3000;
  console->menuAnswer = 33993;  // "Kein"
  console->SendMessage(WM_COMMAND, CTransportConsoleDlg::IDC_CROSSFADE_MENU, 0);
  EXPECT_EQ(console->menuChecks, (std::vector<UINT>{0}));
  EXPECT_EQ(console->crossfade, 0);
  EXPECT_EQ(console->Check(CTransportConsoleDlg::IDC_CROSSFADE_MENU), 0);
  console->menuAnswer = 33995;  // "5s"
  console->SendMessage(WM_COMMAND, CTransportConsoleDlg::IDC_CROSSFADE_MENU, 0);
  EXPECT_EQ(console->crossfade, 5000);
  EXPECT_EQ(console->Check(CTransportConsoleDlg::IDC_CROSSFADE_MENU), 1);
  // Dismissed: nothing changes, the item of the time was marked.
  console->menuAnswer = 0;
  console->SendMessage(WM_COMMAND, CTransportConsoleDlg::IDC_CROSSFADE_MENU, 0);
  EXPECT_EQ(console->menuChecks, (std::vector<UINT>{0, 33993, 33995}));
  EXPECT_EQ(console->crossfade, 5000);
  EXPECT_EQ(console->Check(CTransportConsoleDlg::IDC_CROSSFADE_MENU), 1);
  struct Item {
    int ms;
    UINT id;
  } items[] = {{0, 33993}, {1000, 33994}, {2000, 35179}, {5000, 33995}, {10000, 33996},
               {15000, 33997}, {20000, 35180}, {30000, 35181}, {3000, 0}};
  for (const Item& item : items) EXPECT_EQ(CTransportConsoleDlg::CrossfadeItemOf(item.ms), item.id) << item.ms;
}

TEST_F(TransportConsoleDlgTest, TheProgressButtonsAppearWithSeveralTasks) {
  state->ProgressListChanged(false);
  EXPECT_FALSE(console->IsVisible(CTransportConsoleDlg::IDC_PROGRESS_PREV));
  EXPECT_FALSE(console->IsVisible(CTransportConsoleDlg::IDC_PROGRESS_NEXT));
  EXPECT_EQ(console->GetLayoutVariant(), 0);
  state->ProgressListChanged(true);
  EXPECT_TRUE(console->IsVisible(CTransportConsoleDlg::IDC_PROGRESS_PREV));
  EXPECT_TRUE(console->IsVisible(CTransportConsoleDlg::IDC_PROGRESS_NEXT));
  EXPECT_EQ(console->GetLayoutVariant(), 1);
  // The status text starts 3 pixels right of the next button.
  RECT next{}, status{};
  ::GetWindowRect(::GetDlgItem(console->GetSafeHwnd(), CTransportConsoleDlg::IDC_PROGRESS_NEXT), &next);
  ::GetWindowRect(::GetDlgItem(console->GetSafeHwnd(), CTransportConsoleDlg::IDC_DISP_STATUSBAR_EXPL), &status);
  EXPECT_EQ(status.left, next.right + 3);
  state->ProgressActive(true);
  EXPECT_TRUE(console->IsVisible(CTransportConsoleDlg::IDC_ABORT_PROGRESS));
  state->ProgressText(L"Brennen: 40 %");
  EXPECT_EQ(console->GetStatusText(), OvOSAL::OvString(L"Brennen: 40 %"));
}

RECT RectOf(HWND dialog, UINT id) {
  RECT r{};
  ::GetWindowRect(::GetDlgItem(dialog, id), &r);
  return r;
}

TEST_F(TransportConsoleDlgTest, AWiderStripWidensTitleAndFaderAndKeepsTheRightColumnAtTheEdge) {
  HWND dialog = console->GetSafeHwnd();
  const RECT title = RectOf(dialog, CBaseTransportConsoleDlg::IDC_TXT_TITLE);
  const RECT time = RectOf(dialog, CBaseTransportConsoleDlg::IDC_DISP_TIME);
  const RECT abort = RectOf(dialog, CTransportConsoleDlg::IDC_ABORT_PROGRESS);
  const RECT record = RectOf(dialog, CTransportConsoleDlg::IDC_RECORD);
  RECT fader{};
  ::GetWindowRect(console->GetPositionFader()->GetSafeHwnd(), &fader);
  console->MoveWindow(0, 0, 920, 96, TRUE);
  Pump();
  const RECT title2 = RectOf(dialog, CBaseTransportConsoleDlg::IDC_TXT_TITLE);
  const RECT time2 = RectOf(dialog, CBaseTransportConsoleDlg::IDC_DISP_TIME);
  const RECT abort2 = RectOf(dialog, CTransportConsoleDlg::IDC_ABORT_PROGRESS);
  const RECT record2 = RectOf(dialog, CTransportConsoleDlg::IDC_RECORD);
  RECT fader2{};
  ::GetWindowRect(console->GetPositionFader()->GetSafeHwnd(), &fader2);
  EXPECT_EQ(title2.left - title.left, 0);
  EXPECT_EQ((title2.right - title2.left) - (title.right - title.left), 200);
  EXPECT_EQ((fader2.right - fader2.left) - (fader.right - fader.left), 200);
  EXPECT_EQ(time2.left - time.left, 200);
  EXPECT_EQ(time2.right - time2.left, time.right - time.left);
  EXPECT_EQ(abort2.left - abort.left, 200);
  EXPECT_EQ(record2.left, record.left);
}

TEST_F(TransportConsoleDlgTest, ProgressNoticesFromAnotherThreadChangeTheControlsOnTheDialogsThread) {
  state->ProgressListChanged(false);
  ASSERT_FALSE(console->IsVisible(CTransportConsoleDlg::IDC_PROGRESS_NEXT));
  std::thread worker([&] {
    state->ProgressListChanged(true);
    state->ProgressActive(true);
    state->ProgressText(L"Konvertieren");
  });
  worker.join();
  EXPECT_FALSE(console->IsVisible(CTransportConsoleDlg::IDC_PROGRESS_NEXT));
  EXPECT_EQ(console->GetStatusText(), OvOSAL::OvString(L""));
  Pump();
  EXPECT_TRUE(console->IsVisible(CTransportConsoleDlg::IDC_PROGRESS_NEXT));
  EXPECT_TRUE(console->IsVisible(CTransportConsoleDlg::IDC_ABORT_PROGRESS));
  EXPECT_EQ(console->GetStatusText(), OvOSAL::OvString(L"Konvertieren"));
  EXPECT_EQ(console->GetLayoutVariant(), 1);
}

// Play is play and pause: a click on it while a title plays is the play
// command alone (the player pauses the deck); it stops nothing first, and
// the button shows what the player then tells, not a state of its own.
TEST_F(TransportConsoleDlgTest, AClickOnPlayIsThePlayCommandAloneAndTheButtonFollowsThePlayer) {
  state->OnPlayerPlaying(0);
  Pump();
  ASSERT_EQ(console->GetPlayButton().GetCheck(), 1) << "a playing deck shows the button pressed";
  listener.Clear();
  HWND play = ::GetDlgItem(console->GetSafeHwnd(), CTransportConsoleDlg::IDC_PLAY);
  ASSERT_NE(play, nullptr);
  ::SendMessageW(play, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  ::SendMessageW(play, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  Pump();
  EXPECT_EQ(listener.Heard(), Lines({"Play"}));
  EXPECT_EQ(console->GetPlayButton().GetCheck(), 1) << "the button waits for the player's answer";
  state->OnPlayerPaused(0);
  Pump();
  EXPECT_EQ(console->GetPlayButton().GetCheck(), 0) << "a paused deck shows the button released";
  state->OnPlayerPlaying(0);
  Pump();
  EXPECT_EQ(console->GetPlayButton().GetCheck(), 1) << "a resumed deck shows the button pressed again";
}

TEST_F(TransportConsoleDlgTest, TheVolumeKnobSendsItsLevelAndShowsThePlayersVolumeWithoutEcho) {
  COV_Knob& knob = console->GetVolumeKnob();
  ASSERT_NE(knob.GetSafeHwnd(), nullptr);
  EXPECT_EQ(knob.GetMaximum(), 126);
  EXPECT_EQ(knob.GetValue(), 63) << "the player's 0.5";
  knob.PutValue(126);
  knob.PutValue(0);
  EXPECT_EQ(listener.Heard(), Lines({"Volume 1000", "Volume 0"}));
  player.volume = 0.25f;
  listener.Clear();
  state->ConsoleClosed();  // another console closed: this one shows the volume again
  EXPECT_EQ(knob.GetValue(), 31);
  EXPECT_EQ(listener.Heard(), Lines({"RefreshControls"}));
}

// The wheel comes to the window with the focus, here the knob, which hands
// it on to the console; the console gives it to the control under the
// cursor as the skinned wheel message: the knob turns by ten a notch.
TEST_F(TransportConsoleDlgTest, TheWheelOverTheVolumeKnobTurnsIt) {
  COV_Knob& knob = console->GetVolumeKnob();
  ASSERT_NE(knob.GetSafeHwnd(), nullptr);
  ASSERT_EQ(knob.GetValue(), 63);
  RECT r{};
  ::GetWindowRect(knob.GetSafeHwnd(), &r);
  const LPARAM centre = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  struct Notch {
    short delta;
    int value;
  } notches[] = {{120, 73}, {120, 83}, {-120, 73}};
  for (const Notch& n : notches) {
    ::SendMessageW(knob.GetSafeHwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(n.delta)), centre);
    EXPECT_EQ(knob.GetValue(), n.value) << n.delta;
  }
  EXPECT_EQ(listener.Heard(), Lines({"Volume 579", "Volume 659", "Volume 579"}));
}

// A click on the position fader's track beside the thumb pages the thumb
// without a drag to release: the next play positions move it again, so the
// thumb and the time do not part.
TEST_F(TransportConsoleDlgTest, AfterAClickBesideTheThumbThePositionFaderFollowsThePlayAgain) {
  player.titleLength[0] = 44100 * 100;
  player.arrangementLength[0] = 44100 * 100;
  for (int second : {5, 10}) {  // the first sets the range, after the value
    state->OnPlayerPosition(0, 44100LL * second);
    Pump();
  }
  COV_Fader* fader = console->GetPositionFader()->GetFader();
  ASSERT_NE(fader, nullptr);
  ASSERT_EQ(fader->GetValue(), 10);
  ASSERT_EQ(fader->GetMaximum(), 100);
  RECT client{};
  ::GetClientRect(fader->GetSafeHwnd(), &client);
  const LPARAM nearTheEnd = MAKELPARAM(client.right - 3, client.bottom / 2);
  ::SendMessageW(fader->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, nearTheEnd);
  ::SendMessageW(fader->GetSafeHwnd(), WM_LBUTTONUP, 0, nearTheEnd);
  Pump();
  ASSERT_EQ(fader->GetValue(), 20) << "the click pages by ten";
  for (int second : {12, 14}) {
    state->OnPlayerPosition(0, 44100LL * second);
    Pump();
    EXPECT_EQ(fader->GetValue(), second);
    EXPECT_EQ(console->GetFaderValue(), second);
  }
  EXPECT_TRUE(console->IsFollowingPosition());
  EXPECT_TRUE(console->seeks.empty()) << "a page is no released drag";
}

TEST_F(TransportConsoleDlgTest, ItsCommandsReachTheState) {
  for (UINT id : {6768u, 6832u, 6844u, 6852u, 2315u, 34222u, 6921u, 32814u, 2317u, 6974u})
    console->SendMessage(WM_COMMAND, id, 0);
  console->SendMessage(WM_COMMAND, MAKEWPARAM(CTransportConsoleDlg::IDC_RECORD, 2), 0);
  EXPECT_EQ(listener.Heard(), Lines({"Recommendations 0", "GotoPlayingSong", "Record", "RecordOptions", "AutoLoudness",
                                     "MasterEQ", "DiscoverSong", "FavouriteSong", "SleepTimer", "Splitter 1",
                                     "RecordPushed"}));
  console->CrossfadeChanged(2000);
  EXPECT_EQ(console->Check(CTransportConsoleDlg::IDC_CROSSFADE_MENU), 1);
  state->OnAutoLoudnessChanged(nullptr);  // without main controller: nothing
  console->AutoLoudnessChanged(true);
  EXPECT_EQ(console->Check(CTransportConsoleDlg::IDC_TB_AUTOLOUDNESS), 1);
  console->OnSleepTimerChanged(true);
  EXPECT_EQ(console->Check(CTransportConsoleDlg::IDC_TB_SLEEPTIMER), 1);
}

// Cancels the dialogs this thread shows (a timer while their modal loop runs).
void CALLBACK CancelDialogs(HWND, UINT, UINT_PTR, DWORD) {
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM) -> BOOL {
        wchar_t caption[128] = {};
        ::GetWindowTextW(window, caption, 128);
        if (std::wstring(caption) == L"Automatisches Herunterfahren des PC")
          ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
      },
      0);
}

// The console listens to the sleep timer: its button is pressed while the
// timer is armed, from the console's start and after every change the
// timer tells (its configuration, even cancelled, tells its listeners).
TEST_F(TransportConsoleDlgTest, TheSleepTimerButtonIsPressedWhileTheTimerIsArmed) {
  constexpr UINT kButton = CTransportConsoleDlg::IDC_TB_SLEEPTIMER;
  CSleepTimerManager* timer = CSleepTimerManager::GetInstance();
  ASSERT_NE(timer, nullptr);
  EXPECT_FALSE(timer->IsActive());
  EXPECT_EQ(console->Check(kButton), 0);
  auto configureCancelled = [&] {
    const UINT_PTR cancel = ::SetTimer(nullptr, 0, 100, &CancelDialogs);
    EXPECT_EQ(timer->Configure(&parent), IDCANCEL);
    ::KillTimer(nullptr, cancel);
  };
  g_regSleepTimer_LastMode = 2;
  g_regSleepTimer_ConfiguredTimeOfShutdown = CSleepTimerManager::Now() + 3600;
  configureCancelled();
  EXPECT_EQ(console->Check(kButton), 1);
  // A console made while the timer is armed starts pressed.
  Console second(&parent);
  ASSERT_TRUE(second.Create(CTransportConsoleDlg::IDD, &parent));
  EXPECT_EQ(second.Check(kButton), 1);
  second.DestroyWindow();
  g_regSleepTimer_LastMode = 0;
  g_regSleepTimer_ConfiguredTimeOfShutdown = 0;
  configureCancelled();
  EXPECT_EQ(console->Check(kButton), 0);
}

}  // namespace
