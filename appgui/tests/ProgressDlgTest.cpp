// The progress dialogs headless with the default skin's layouts: what each
// template shows, where the percentages go, cancelling from the transport
// console, the owner given back after every end, and the threaded dialog
// whose calls from a worker run on the GUI thread (the test's thread).
#include "appgui/ProgressDlg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "appgui/OvAPCManagerGUIThread.h"
#include "media/ProgressDialogHost.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/controls/PeakMeter.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

namespace {

// Runs the progress dialogs on real windows and reads back their controls, bar levels, progress
// entries and what the console was told. GUI work happens when the test's thread pumps messages,
// so checks that depend on posted calls wait in PumpUntil, and the main window passes threaded
// commands on to the dialogs. The console is registered before the main window is made and
// unregistered after the last pump. The headless variable is set before any test starts, without
// replacing a value already there.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

using infodlg_test::App;
using infodlg_test::Pump;

// Handles the waiting messages first and tests the condition afterwards, so a condition that the
// queue can already satisfy succeeds on the first pass. The deadline is looked at after the
// condition, which means that even a timeout of 0 gives one full pass.
bool PumpUntil(const std::function<bool()>& done, int milliseconds = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    Pump();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Sleeps until input arrives or 5 ms pass. The short limit matters for conditions that another
    // thread changes without sending a message here.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

// The main window: runs the threaded dialogs' commands, and one scripted
// action on a private message.
class MainWindow : public CWnd {
 public:
  static constexpr UINT kAction = WM_APP + 77;
  bool Make() {
    return CreateEx(0, AfxRegisterWndClass(0), L"Hauptfenster", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 900, 700,
                    nullptr, nullptr) != FALSE;
  }
  std::function<void()> action;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The result must go back to the caller: a worker that sends this message receives the
    // dialog's pointer as the return value.
    if (message == WM_THREADED_PROGRESS_COMMAND) return HandleThreadedProgressMessage(wParam, lParam);
    // Lets a test run code from inside a dialog's own message loop: it sets the action, posts this
    // message and then starts the loop.
    if (message == kAction) {
      if (action) action();
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Keeps just the percentages; the other notifications are accepted and ignored.
struct Console final : IProgressConsoleState {
  std::vector<float> values;
  void SetProgressText(const wchar_t*) override {}
  void SetProgressValue(float percent) override { values.push_back(percent); }
  void ShowAbortButton(bool) override {}
  void SetBusyDisplay(bool) override {}
  void ShowPreviousNext(bool) override {}
};

std::wstring TextOf(HWND window) {
  // Starts zeroed, so a missing window or a failed call gives an empty string. Longer texts are
  // cut to 511 characters and the terminator.
  wchar_t text[512] = {};
  ::GetWindowTextW(window, text, 512);
  return text;
}

class ProgressDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static, so the address given to the manager stays valid after SetUp returns and through the
    // following tests.
    static infodlg_test::Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    calls = new COvAPCManagerGUIThread();
    calls->AddRef();
    ASSERT_TRUE(calls->CreateMessageWindow());
    SetGuiCallManager(calls);
    SetProgressDisplay(&console, nullptr);
    ASSERT_TRUE(main.Make());
    App().m_pMainWnd = &main;
  }
  void TearDown() override {
    Pump();
    App().m_pMainWnd = nullptr;
    if (main.GetSafeHwnd() != nullptr) main.DestroyWindow();
    // Destroying the window can leave messages behind. They are handled while the console is still
    // registered and the call manager still runs.
    Pump();
    SetProgressDisplay(nullptr, nullptr);
    CProgressManager::GetInstance()->OnApplicationClosing();
    SetGuiCallManager(nullptr);
    calls->Shutdown();
    calls->Release();
  }
  // Answers -1 when the layout has no such bar, which keeps a missing bar apart from one standing
  // at 0.
  float Level(CProgressMessageDlg& dialog, UINT id) {
    COV_PeakMeterCtrl* bar = dialog.GetPeakMeterCtrl(id);
    return bar != nullptr ? bar->GetLevel(0) : -1;
  }
  // Reads the percentage stored in the manager's entry, not the one drawn by a bar; -1 means that
  // the dialog has no entry.
  float EntryPercent(CProgressMessageDlg& dialog) {
    auto* entry = static_cast<CProgressManager::CProgressElement*>(dialog.GetProgressElement());
    return entry != nullptr ? entry->GetPercent() : -1;
  }

  COVGUIUtils utils;
  COvAPCManagerGUIThread* calls = nullptr;
  Console console;
  MainWindow main;
};

TEST_F(ProgressDlgTest, EveryTemplateShowsTheControlsOfItsLayout) {
  // One row per template with the control ids its layout must create. The frame control is common
  // to all of them and is checked separately in the loop.
  struct Case {
    UINT id;
    std::vector<UINT> controls;
  } cases[] = {
      {IDD_PROGRESS_1BAR_2TXT_SEARCH, {1006, 4683, 4685, IDCANCEL}},
      {IDD_PROGRESS_SIMPLEST, {1006}},
      {IDD_PROGRESS_CONVERT, {IDCANCEL, 1006, 4775, 4776, 4774, 4773, 1590, 4685, 4686, 4683, 4778, 4682}},
      {IDD_PROGRESS_SIMPLE, {1006, 4683}},
      {IDD_PROGRESS_MESSAGE, {1006, 4685, IDCANCEL}},
      {IDD_PROGRESS_2BARS, {IDCANCEL, 1006, 1590, 4685, 4686}},
      {IDD_PROGRESS_1BAR_2TXT, {1006, 4683, 4685, IDCANCEL}},
      {IDD_PROGRESS_2BAR_AUID, {5970, 4683, IDCANCEL, 1006, 1590, 4685, 4686}},
      {IDD_PROGRESS_PORTABLE, {1006, 4683}},
      {IDD_PROGRESS_2BAR_2TXT, {IDCANCEL, 1006, 4683, 1590, 4685, 4686}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    CProgressMessageDlg dialog(&main, c.id);
    ASSERT_TRUE(dialog.Create(c.id, &main));
    for (UINT control : c.controls) EXPECT_NE(::GetDlgItem(dialog.GetSafeHwnd(), static_cast<int>(control)), nullptr) << control;
    EXPECT_NE(::GetDlgItem(dialog.GetSafeHwnd(), IDC_PROGRESS_FRAME), nullptr);
    // Every dialog is a progress entry while it lives.
    EXPECT_NE(CProgressManager::GetInstance()->FindElement(dialog.GetProgressElement()), nullptr);
    EXPECT_TRUE(dialog.SetText1(L"Eins"));
    dialog.Destroy();
    // Destroy gives up the entry at once, without waiting for the dialog object to end. That is
    // why the manager's count is 0 after the loop.
    EXPECT_EQ(dialog.GetProgressElement(), nullptr);
  }
  EXPECT_EQ(CProgressManager::GetInstance()->GetCount(), 0u);
  // An id without a layout answers null.
  EXPECT_EQ(CProgressMessageDlg::LayoutFileOf(4711), nullptr);
}

TEST_F(ProgressDlgTest, TheSingleProgressGoesToTheTotalBarAndTheEntryOnlyForTemplate3101) {
  CProgressMessageDlg oneBar(&main, IDD_PROGRESS_1BAR_2TXT);
  ASSERT_TRUE(oneBar.Create(IDD_PROGRESS_1BAR_2TXT, &main));
  // With one bar, the 40 goes to the total bar and to the entry.
  oneBar.SetProgress(40);
  EXPECT_EQ(Level(oneBar, IDC_TOTAL_PROGRESS), 40.0f);
  EXPECT_EQ(EntryPercent(oneBar), 40.0f);

  CProgressMessageDlg twoBars(&main, IDD_PROGRESS_2BARS);
  ASSERT_TRUE(twoBars.Create(IDD_PROGRESS_2BARS, &main));
  // With two bars the same call moves the single bar alone: the total bar and the entry stay at 0
  // until SetTotalProgress(70) sets both.
  twoBars.SetProgress(40);
  EXPECT_EQ(Level(twoBars, IDC_SINGLE_PROGRESS), 40.0f);
  EXPECT_EQ(Level(twoBars, IDC_TOTAL_PROGRESS), 0.0f);
  EXPECT_EQ(EntryPercent(twoBars), 0.0f);
  twoBars.SetTotalProgress(70);
  EXPECT_EQ(Level(twoBars, IDC_TOTAL_PROGRESS), 70.0f);
  EXPECT_EQ(EntryPercent(twoBars), 70.0f);
  // The console shows the current entry (the last dialog made).
  ASSERT_TRUE(PumpUntil([&] { return !console.values.empty() && console.values.back() == 70.0f; }));
}

TEST_F(ProgressDlgTest, TextsFromStringIdsAndMissingControls) {
  static const sonvera::win32::StringResource text[] = {{61998, L"Suche l\u00e4uft"}};
  sonvera::win32::RegisterStringTable(nullptr, text, 1);
  CProgressMessageDlg dialog(&main, IDD_PROGRESS_SIMPLE);
  ASSERT_TRUE(dialog.Create(IDD_PROGRESS_SIMPLE, &main));
  HWND text1 = ::GetDlgItem(dialog.GetSafeHwnd(), IDC_PROGRESS_TEXT1);
  HWND text2 = ::GetDlgItem(dialog.GetSafeHwnd(), IDC_PROGRESS_TEXT2);
  EXPECT_TRUE(dialog.SetText1(61998u));
  EXPECT_EQ(TextOf(text1), L"Suche l\u00e4uft");
  // Id 0 is refused and the old text stays. An unknown id such as 61997 below is accepted instead
  // and empties the text.
  EXPECT_FALSE(dialog.SetText1(0u));
  EXPECT_EQ(TextOf(text1), L"Suche l\u00e4uft");
  EXPECT_TRUE(dialog.SetText2(L"alt"));
  EXPECT_TRUE(dialog.SetText2(61997u));  // no such string: empty
  EXPECT_EQ(TextOf(text2), L"");
  // The simplest layout has no second text.
  CProgressMessageDlg simplest(&main, IDD_PROGRESS_SIMPLEST);
  ASSERT_TRUE(simplest.Create(IDD_PROGRESS_SIMPLEST, &main));
  // The false answer tells the caller that the layout lacks this control.
  EXPECT_FALSE(simplest.SetText2(L"nirgends"));
  // Bars without a window do nothing.
  CProgressMessageDlg unmade(&main, IDD_PROGRESS_MESSAGE);
  unmade.SetProgress(10);
  unmade.SetTotalProgress(10);
  EXPECT_FALSE(unmade.SetText1(L"x"));
}

TEST_F(ProgressDlgTest, TheConsolesAbortCancelsTheDialogWhichStaysOpen) {
  CProgressMessageDlg dialog(&main, IDD_PROGRESS_MESSAGE);
  ASSERT_TRUE(dialog.Create(IDD_PROGRESS_MESSAGE, &main));
  CWnd notify;
  ASSERT_TRUE(notify.CreateEx(0, AfxRegisterWndClass(0), L"notify", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  dialog.SetCancelNotifyWindow(&notify);
  HWND cancel = ::GetDlgItem(dialog.GetSafeHwnd(), IDCANCEL);
  ASSERT_TRUE(::IsWindowEnabled(cancel));
  // The command takes the console's route: the manager hands the abort to the current entry, which
  // belongs to this dialog.
  EXPECT_TRUE(CProgressManager::GetInstance()->OnConsoleCommand(CProgressManager::ID_PROGRESS_ABORT));
  EXPECT_TRUE(dialog.IsCancelled());
  EXPECT_FALSE(::IsWindowEnabled(cancel));
  EXPECT_NE(dialog.GetSafeHwnd(), nullptr);
  MSG posted{};
  // The notification is posted, not sent, so it is still in the queue. The filter takes out this
  // one message and leaves the others.
  EXPECT_TRUE(::PeekMessageW(&posted, notify.GetSafeHwnd(), WM_PROGRESS_CANCEL, WM_PROGRESS_CANCEL, PM_REMOVE));
  EXPECT_EQ(posted.wParam, 2u);
  // Cancelling marked the dialog and disabled its button but kept the window; this call is what
  // closes it.
  dialog.CloseIfCancelled();
  EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
  notify.DestroyWindow();
}

TEST_F(ProgressDlgTest, TheOwnerIsEnabledAgainWhenThePumpMeetsTheQuitMessage) {
  CProgressMessageDlg dialog(&main, IDD_PROGRESS_MESSAGE);
  ASSERT_TRUE(dialog.Create(IDD_PROGRESS_MESSAGE, &main));
  ::PostQuitMessage(0);
  // The loop returns on the quit message even though the dialog is still open, and must then
  // enable the owner itself.
  dialog.PumpMessages();
  EXPECT_TRUE(::IsWindowEnabled(main.GetSafeHwnd()));
  // The quit goes on to the outer loop.
  MSG quit{};
  // Taking the quit out of the queue also keeps it away from the pumps in TearDown.
  EXPECT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(ProgressDlgTest, TheOwnerIsEnabledAgainWhenTheDialogGoesDuringThePump) {
  CProgressMessageDlg dialog(&main, IDD_PROGRESS_MESSAGE);
  ASSERT_TRUE(dialog.Create(IDD_PROGRESS_MESSAGE, &main));
  bool disabledMeanwhile = false;
  // The message is posted before the loop starts, so this runs inside PumpMessages. Capturing
  // locals by reference is fine because the loop returns before they go out of scope.
  main.action = [&] {
    // The disabled state has to be read here, since the owner is enabled again by the time
    // PumpMessages returns.
    disabledMeanwhile = !::IsWindowEnabled(main.GetSafeHwnd());
    dialog.Destroy();
  };
  ::PostMessageW(main.GetSafeHwnd(), MainWindow::kAction, 0, 0);
  dialog.PumpMessages();
  EXPECT_TRUE(disabledMeanwhile);
  EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
  EXPECT_TRUE(::IsWindowEnabled(main.GetSafeHwnd()));
}

TEST_F(ProgressDlgTest, TheOwnerIsEnabledAgainWhenTheDialogGoesDuringThePumpWithAWindowInTheForeground) {
  CProgressMessageDlg dialog(&main, IDD_PROGRESS_MESSAGE);
  ASSERT_TRUE(dialog.Create(IDD_PROGRESS_MESSAGE, &main));
  CWnd other;
  ASSERT_TRUE(other.CreateEx(0, AfxRegisterWndClass(0), L"vorne", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                             nullptr));
  // Another window is brought to the front before the dialog goes, so enabling the owner must not
  // depend on which window is in the foreground.
  main.action = [&] {
    ::SetForegroundWindow(other.GetSafeHwnd());
    dialog.Destroy();
  };
  ::PostMessageW(main.GetSafeHwnd(), MainWindow::kAction, 0, 0);
  dialog.PumpMessages();
  EXPECT_TRUE(::IsWindowEnabled(main.GetSafeHwnd()));
  other.DestroyWindow();
}

TEST_F(ProgressDlgTest, AnOwnerThatAModalLoopDisabledStaysDisabledWhenTheDialogGoes) {
  CProgressMessageDlg dialog(&main, IDD_PROGRESS_MESSAGE);
  ASSERT_TRUE(dialog.Create(IDD_PROGRESS_MESSAGE, &main));
  ::EnableWindow(main.GetSafeHwnd(), FALSE);  // as a modal dialog's loop does
  // The dialog's own loop never ran here, so the disabled state belongs to someone else. Enabling
  // the owner now would let input into a window that a modal dialog has locked.
  dialog.Destroy();
  EXPECT_FALSE(::IsWindowEnabled(main.GetSafeHwnd()));
  ::EnableWindow(main.GetSafeHwnd(), TRUE);
}

TEST_F(ProgressDlgTest, AThreadedDialogsCallsFromAWorkerRunOnTheGuiThreadInOrder) {
  CThreadedProgressDlg* dialog = CThreadedProgressDlg::CreateInstance();
  // The test's own reference keeps the object alive while the worker's commands wait in the queue
  // and until the checks are over.
  dialog->AddRef();
  std::thread worker([&] {
    dialog->Create(IDD_PROGRESS_MESSAGE, nullptr);
    dialog->SetText1(L"Kopiere");
    // A second text right after the first makes the order visible: run the other way round, the
    // label would end as \"Kopiere\".
    dialog->SetText1(L"Kopiere Titel 3");
    dialog->SetTotalProgress(55);
    dialog->ShowCancel(SW_HIDE);
  });
  // Joining before any pumping works because these calls return without waiting for the GUI
  // thread. A call that waited would block the worker, and this thread with it.
  worker.join();
  // Nothing has run yet: the worker only posted.
  EXPECT_EQ(dialog->GetSafeHwnd(), nullptr);
  // Hiding the button is the last command posted, so once it shows its effect, the earlier ones
  // have run too. The style bit is read because IsWindowVisible would also depend on the parent
  // windows.
  ASSERT_TRUE(PumpUntil([&] {
    HWND cancel = dialog->GetSafeHwnd() != nullptr ? ::GetDlgItem(dialog->GetSafeHwnd(), IDCANCEL) : nullptr;
    return cancel != nullptr && (::GetWindowLongW(cancel, GWL_STYLE) & WS_VISIBLE) == 0;
  }));
  HWND window = dialog->GetSafeHwnd();
  // The window belongs to the thread that created it, which proves that Create ran here and not in
  // the worker.
  EXPECT_EQ(::GetWindowThreadProcessId(window, nullptr), GetCurrentThreadId());
  EXPECT_EQ(TextOf(::GetDlgItem(window, IDC_PROGRESS_TEXT1)), L"Kopiere Titel 3");
  EXPECT_EQ(Level(*dialog, IDC_TOTAL_PROGRESS), 55.0f);
  EXPECT_EQ(EntryPercent(*dialog), 55.0f);
  EXPECT_NE(::GetWindowLongW(window, GWL_STYLE) & WS_CHILD, 0);
  std::thread closer([&] { dialog->DestroyAsync(); });
  closer.join();
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetSafeHwnd() == nullptr; }));
  dialog->Release();
}

TEST_F(ProgressDlgTest, ALockedDialogFromTheMainWindowHasRunEachCallWhenTheWorkerGoesOn) {
  CThreadedProgressDlg* dialog = nullptr;
  std::wstring seenByWorker;
  bool done = false;
  std::thread worker([&] {
    // SendMessage holds the worker until the main window has answered; the answer is the new
    // dialog's address.
    dialog = reinterpret_cast<CThreadedProgressDlg*>(
        ::SendMessageW(main.GetSafeHwnd(), WM_THREADED_PROGRESS_COMMAND, 0, 1));
    dialog->Create(IDD_PROGRESS_SIMPLEST, nullptr);
    dialog->SetText1(L"Gesperrt");
    // Read straight after SetText1 with no waiting in between. It holds the new text only if the
    // call had finished on the GUI thread by then.
    seenByWorker = dialog->GetTextBuffer();
    dialog->DestroyAsync();
    done = true;
  });
  // Pumping has to come before the join here, the reverse of the test above: the worker waits for
  // this thread in each call, and joining first would leave both waiting for each other.
  ASSERT_TRUE(PumpUntil([&] { return done; }));
  worker.join();
  EXPECT_EQ(seenByWorker, L"Gesperrt");
  EXPECT_EQ(dialog->GetSafeHwnd(), nullptr);
  dialog->Release();
}

TEST_F(ProgressDlgTest, WithoutAMainWindowThreadedCallsAreDropped) {
  // The threaded calls reach the GUI thread through the main window, so without one they have
  // nowhere to go.
  App().m_pMainWnd = nullptr;
  CThreadedProgressDlg* dialog = CThreadedProgressDlg::CreateInstance();
  dialog->AddRef();
  dialog->Create(IDD_PROGRESS_MESSAGE, nullptr);
  dialog->SetText1(L"verloren");
  // Gives any command that was posted after all the chance to run, so the missing window below
  // means something.
  Pump();
  EXPECT_EQ(dialog->GetSafeHwnd(), nullptr);
  dialog->Release();
}

TEST_F(ProgressDlgTest, TheCallbackMapsPositionsOntoItsRangeAndAnswersSuccess) {
  CProgressMessageDlg dialog(&main, IDD_PROGRESS_MESSAGE);
  CProgressMessageDlgUI ui(&dialog, 20, 60);
  EXPECT_EQ(ui.Begin(L"Sichern", 0, 100), S_OK);  // creates the dialog (template 3094)
  ASSERT_NE(dialog.GetSafeHwnd(), nullptr);
  // Begin takes the range it is given; the mapped one applies to the
  // constructor's range.
  CProgressMessageDlgUI mapped(&dialog, 20, 60);
  // Positions 0 to 100 are spread over 20 to 60, so position 50 shows 20 + 50 * 40 / 100 = 40.
  struct Case {
    int position;
    float shown;
  } cases[] = {{0, 20}, {50, 40}, {100, 60}};
  for (const Case& c : cases) {
    EXPECT_EQ(mapped.SetPos(c.position), S_OK);
    EXPECT_EQ(Level(dialog, IDC_TOTAL_PROGRESS), c.shown) << c.position;
  }
  // Equal ends are widened by one, here to 10 and 11, so the range is never empty.
  EXPECT_EQ(ui.Begin(L"Gleich", 10, 10), S_OK);
  EXPECT_EQ(ui.GetRangeStart(), 10);
  EXPECT_EQ(ui.GetRangeEnd(), 11);
  EXPECT_TRUE(ui.GoOn());
  // End disables the cancel button but leaves the window open; Close is a separate step, and a
  // second Close reports failure.
  EXPECT_EQ(ui.End(), S_OK);
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog.GetSafeHwnd(), IDCANCEL)));
  EXPECT_EQ(ui.Close(), S_OK);
  EXPECT_EQ(ui.Close(), E_FAIL);
  // Without a dialog the display calls fail, yet GoOn stays true, so work that merely lacks a
  // display is not stopped.
  CProgressMessageDlgUI none(nullptr);
  EXPECT_EQ(none.SetPos(3), E_FAIL);
  EXPECT_EQ(none.Begin(L"", 0, 1), E_FAIL);
  EXPECT_TRUE(none.GoOn());
}

TEST_F(ProgressDlgTest, TheCallbackAnswersStopOnceTheDialogIsCancelled) {
  CProgressMessageDlg dialog(&main, IDD_PROGRESS_MESSAGE);
  CProgressMessageDlgUI ui(&dialog);
  ui.UseSingleBar();
  ASSERT_EQ(ui.Begin(L"Dateien", 0, 4), S_OK);
  EXPECT_EQ(ui.Step(1), S_OK);
  EXPECT_EQ(ui.Step(1), S_OK);
  EXPECT_TRUE(ui.GoOn());
  ::SendMessageW(dialog.GetSafeHwnd(), WM_PROGRESS_CANCEL, 0, 0);
  // The cancel message was sent, not posted, so the dialog had handled it before this question is
  // asked.
  EXPECT_FALSE(ui.GoOn());
  dialog.Destroy();
}

TEST_F(ProgressDlgTest, TheConversionLayoutShowsItsTimesAndTheFinishedState) {
  CProgressMessageDlg dialog(&main, IDD_PROGRESS_CONVERT);
  ASSERT_TRUE(dialog.Create(IDD_PROGRESS_CONVERT, &main));
  HWND w = dialog.GetSafeHwnd();
  dialog.SetTimeRemainText(L"00:42");
  // A null text empties the control.
  dialog.SetTimeUsedText(nullptr);
  dialog.SetEncoderSpeedText(L"12,5x");
  EXPECT_EQ(TextOf(::GetDlgItem(w, IDC_TIME_REMAIN)), L"00:42");
  EXPECT_EQ(TextOf(::GetDlgItem(w, IDC_TIME_USED)), L"");
  EXPECT_EQ(TextOf(::GetDlgItem(w, IDC_ENCODER_SPEED)), L"12,5x");
  // The close button exists from the start but is hidden; ShowFinished shows it and hides the
  // cancel button.
  EXPECT_FALSE(::GetWindowLongW(::GetDlgItem(w, IDC_PROGRESS_CLOSE), GWL_STYLE) & WS_VISIBLE);
  dialog.ShowFinished();
  EXPECT_TRUE(::GetWindowLongW(::GetDlgItem(w, IDC_PROGRESS_CLOSE), GWL_STYLE) & WS_VISIBLE);
  EXPECT_FALSE(::GetWindowLongW(::GetDlgItem(w, IDCANCEL), GWL_STYLE) & WS_VISIBLE);
  EXPECT_EQ(TextOf(::GetDlgItem(w, IDC_STATIC_REMAIN)), L"Zeitverbrauch (letzter Song):");
}

TEST_F(ProgressDlgTest, TheMediaModelsDialogIsMadeOnceShowsItsTextAndBarAndHearsTheCancel) {
  static const sonvera::win32::StringResource text[] = {{61996, L"Dateien werden gesammelt"}};
  sonvera::win32::RegisterStringTable(nullptr, text, 1);
  IProgressDialogHost* host = GetProgressDialogHostImpl();
  IProgressDlg* dialog = nullptr;
  // True means that a dialog was made. The second call finds the pointer already set, answers
  // false and leaves it as it is.
  EXPECT_TRUE(host->ShowProgressDlgIn(&dialog, IDD_PROGRESS_MESSAGE, 61996, 0, main.GetSafeHwnd()));
  ASSERT_NE(dialog, nullptr);
  IProgressDlg* first = dialog;
  EXPECT_FALSE(host->ShowProgressDlgIn(&dialog, IDD_PROGRESS_MESSAGE, 61996, 0, main.GetSafeHwnd()));
  EXPECT_EQ(dialog, first);
  // The host returns just an interface, so the window is looked up as the owner's active popup.
  HWND window = ::GetLastActivePopup(main.GetSafeHwnd());
  ASSERT_NE(window, main.GetSafeHwnd());
  EXPECT_EQ(TextOf(::GetDlgItem(window, IDC_PROGRESS_TEXT1)), L"Dateien werden gesammelt");
  dialog->SetPos(25);
  auto* shown = dynamic_cast<CProgressMessageDlg*>(CWnd::FromHandlePermanent(window));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(Level(*shown, IDC_TOTAL_PROGRESS), 25.0f);
  EXPECT_FALSE(dialog->IsCancelled());
  ::SendMessageW(window, WM_PROGRESS_CANCEL, 0, 0);
  EXPECT_TRUE(dialog->IsCancelled());
  // Destroying through the host removes the window and gives the owner back, even after a cancel.
  host->DestroyProgressDlg(dialog);
  EXPECT_FALSE(::IsWindow(window));
  EXPECT_TRUE(::IsWindowEnabled(main.GetSafeHwnd()));
}

}  // namespace
