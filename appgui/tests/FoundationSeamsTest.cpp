// The foundation library's seams reached through what the window layer
// installs: the crash dialog and the waiting dialog driven with injected
// clicks and keys, the performance monitor's window, the message trap's
// subclassing, the restart messenger and the thread message pump.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <cwchar>
#include <thread>
#include <stdexcept>

#include "appgui/FoundationSeams.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "foundation/CrashGuard.h"
#include "foundation/MsgTrap.h"
#include "foundation/PerformanceDialog.h"
#include "foundation/PortionedTodo.h"
#include "foundation/RestartHelper.h"
#include "foundation/WinThreadCore.h"
#include "platform/win32/commctrl/Progress.h"
#include "platform/win32/controls/tests/ControlTestUtil.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;
using sonvera::controls::tests::raw::Press;
using sonvera::controls::tests::raw::TextOf;

namespace {

// Pumps until pred holds or timeoutMs passed; pred's last value.
bool PumpUntil(const std::function<bool()>& pred, DWORD timeoutMs) {
  // The difference of two unsigned tick values stays right even when the counter wraps between
  // them, so a wrap cannot cut the wait short.
  const DWORD start = ::GetTickCount();
  while (!pred()) {
    // pred is asked once more at the time-out, because its condition may have come true between
    // the loop's test and the clock reading.
    if (::GetTickCount() - start > timeoutMs) return pred();
    // The waited-for event may need this thread's own messages, such as a timer tick or another
    // thread's window activation, so the wait dispatches them instead of just sleeping.
    Pump();
    ::Sleep(10);
  }
  return true;
}

// Walks the top-level windows in Z order and returns the first whose title starts with prefix.
// rfind with position 0 can match at the very start only, so a title that merely contains the
// prefix does not count.
HWND WindowTitled(const std::wstring& prefix) {
  for (HWND w = ::GetWindow(::GetDesktopWindow(), GW_CHILD); w != nullptr; w = ::GetWindow(w, GW_HWNDNEXT))
    if (TextOf(w).rfind(prefix, 0) == 0) return w;
  return nullptr;
}

// A test window class, registered once per process.
const wchar_t* TestClass(const wchar_t* name, WNDPROC proc) {
  // Asking for the class first makes a second use in one process work, for example under a
  // repeated run, where registering the same name again would fail. A class found this way keeps
  // the procedure of its first registration; proc is then ignored.
  WNDCLASSEXW known{};
  known.cbSize = sizeof(known);
  if (::GetClassInfoExW(nullptr, name, &known)) return name;
  return sonvera::controls::tests::raw::RegisterTestClass(name, proc);
}

// The comma expression runs setenv while the statics are initialised, before a test body creates a
// window. The last argument 0 keeps a value already set in the environment.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

class FoundationSeamsTest : public ::testing::Test {
 protected:
  // The main window has to exist before the application points at it. If Make fails, the assertion
  // ends SetUp and the test body is skipped, but TearDown still runs.
  void SetUp() override {
    // Static, because the configuration manager is handed a pointer to it and the object has to
    // outlive the single fixture.
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    ASSERT_TRUE(main.Make());
    App().m_pMainWnd = &main;
    InstallFoundationSeams();
  }
  // Undoes SetUp backwards: seams first, then the application's pointer, then the window, so that
  // the pointer does not name a destroyed window. The handle check covers a SetUp that ended
  // before the window was made, and the last Pump keeps leftover messages from reaching the next
  // test.
  void TearDown() override {
    RemoveFoundationSeams();
    App().m_pMainWnd = nullptr;
    if (main.GetSafeHwnd() != nullptr) main.DestroyWindow();
    Pump();
  }
  // The presenter the crash guard would call.
  static ICrashDialogPresenter* InstalledPresenter() {
    // The setter hands back the presenter it replaces, so reading means swapping in null and
    // putting the old one back. Between the two calls no presenter is installed; call this while
    // no guarded code runs on another thread.
    ICrashDialogPresenter* presenter = SetCrashDialogPresenter(nullptr);
    SetCrashDialogPresenter(presenter);
    return presenter;
  }
  static CCrashDialogModel Model(bool send, bool cont) {
    // Value-initialised, so the fields not set below are zero. The two texts are copied into
    // arrays inside the model, which makes the returned copy independent of this function.
    CCrashDialogModel model{};
    wcscpy(model.caption, L"Sonvera funktioniert nicht mehr");
    wcscpy(model.sendButtonText, L"Fehlerbericht an Orvel senden");
    model.sendEnabled = send;
    model.continueEnabled = cont;
    model.exceptionCode = 0xC0000005;
    return model;
  }
  // Declared before main, so it is constructed first and destroyed after the window object.
  COVGUIUtils utils;
  MainWindow main;
};

// ShowCrashDialog blocks in its modal loop. The owner, main, gets WM_ENTERIDLE there and runs the
// scripted step, which has to copy texts and rectangles at once because the dialog is gone when
// the call returns.
TEST_F(FoundationSeamsTest, TheCrashDialogShowsTheModelsTextsAndAnswersWithTheButtonChosen) {
  ICrashDialogPresenter* presenter = InstalledPresenter();
  ASSERT_EQ(presenter, GetCrashDialogPresenterImpl());
  std::wstring caption, send, close, cont, pass;
  bool sendEnabled = false;
  RECT sendRect{}, passRect{};
  main.Script({[&](HWND dialog) {
    caption = TextOf(dialog);
    send = TextOf(::GetDlgItem(dialog, CCrashDlg::IDC_SEND_REPORT));
    close = TextOf(::GetDlgItem(dialog, IDCANCEL));
    cont = TextOf(::GetDlgItem(dialog, IDOK));
    pass = TextOf(::GetDlgItem(dialog, CCrashDlg::IDC_PASS_TO_WINDOWS));
    sendEnabled = ::IsWindowEnabled(::GetDlgItem(dialog, CCrashDlg::IDC_SEND_REPORT));
    sendRect = RectIn(dialog, CCrashDlg::IDC_SEND_REPORT);
    passRect = RectIn(dialog, CCrashDlg::IDC_PASS_TO_WINDOWS);
    ClickItem(dialog, CCrashDlg::IDC_PASS_TO_WINDOWS);
  }});
  const CCrashDialogModel model = Model(true, true);
  EXPECT_EQ(presenter->ShowCrashDialog(model), CCrashDialogModel::kPassToWindows);
  // Not exhausted means the step's click ended the dialog. Had it stayed open, the next idle would
  // have found no step left, ended it with kExhausted and set the flag.
  EXPECT_FALSE(main.Exhausted());
  EXPECT_EQ(caption, L"Sonvera funktioniert nicht mehr");
  EXPECT_EQ(send, L"Fehlerbericht an Orvel senden");
  EXPECT_EQ(close, L"Programm schließen");
  EXPECT_EQ(cont, L"Programm fortführen (nicht empfohlen)");
  EXPECT_EQ(pass, L"Fehler an Windows weiterleiten");
  EXPECT_TRUE(sendEnabled);
  // Four equal buttons one under the other, the report first.
  EXPECT_EQ(sendRect.right - sendRect.left, passRect.right - passRect.left);
  EXPECT_EQ(sendRect.left, passRect.left);
  EXPECT_LT(sendRect.bottom, passRect.top);

  // One way to end the dialog and the answer it has to give. act receives the dialog's handle; the
  // keyboard cases ignore it, since keys go to the focused window.
  struct Case {
    bool send, cont;
    std::function<void(HWND)> act;
    INT_PTR expected;
  };
  // IDOK is the continue button and IDCANCEL the close button. Enter does not mean IDOK here: with
  // the report enabled it answers kSendReport, and Escape answers like the close button.
  const Case cases[] = {
      {true, true, [](HWND d) { ClickItem(d, CCrashDlg::IDC_SEND_REPORT); }, CCrashDialogModel::kSendReport},
      {true, true, [](HWND) { Press(VK_RETURN); }, CCrashDialogModel::kSendReport},
      {true, true, [](HWND d) { ClickItem(d, IDOK); }, CCrashDialogModel::kContinueProgram},
      {true, true, [](HWND d) { ClickItem(d, IDCANCEL); }, CCrashDialogModel::kCloseProgram},
      {true, true, [](HWND) { Press(VK_ESCAPE); }, CCrashDialogModel::kCloseProgram},
      // Reports not allowed: Enter falls on "Programm schließen", never on the report.
      {false, true, [](HWND) { Press(VK_RETURN); }, CCrashDialogModel::kCloseProgram},
  };
  for (const Case& c : cases) {
    // Script also resets the step index and the exhausted flag, so the checks below speak for this
    // case alone.
    main.Script({c.act});
    const CCrashDialogModel m = Model(c.send, c.cont);
    EXPECT_EQ(presenter->ShowCrashDialog(m), c.expected);
    EXPECT_FALSE(main.Exhausted());
  }
}

// The whole way: an exception in a guarded frame reaches the crash guard,
// which shows the installed dialog with its names; "Programm fortführen"
// lets the frame's handler run. (The guard handles one exception a process.)
TEST_F(FoundationSeamsTest, TheCrashGuardShowsTheInstalledDialogAndContinuesWhenAsked) {
  // Counts the runs within the process, so that a repeated run skips instead of waiting for a
  // dialog that will not come. The skip leaves the test body, and TearDown still follows.
  static int runs = 0;
  if (++runs > 1) GTEST_SKIP() << "the crash guard handles one exception a process";
  InitCrashGuard();
  // The two names reappear in the texts checked below: the first in the caption "Sonvera
  // funktioniert nicht mehr", the second in the button "Fehlerbericht an Orvel senden".
  SetCrashGuardNames(L"Sonvera", L"Orvel");
  std::wstring caption, send;
  main.Script({[&](HWND dialog) {
    caption = TextOf(dialog);
    send = TextOf(::GetDlgItem(dialog, CCrashDlg::IDC_SEND_REPORT));
    ClickItem(dialog, IDOK);
  }});
  bool handlerRan = false;
  // The first function throws, the second is the filter that decides about the exception. A false
  // result means that the first function did not run to its end.
  const bool completed = sonvera::win32::TryExcept(
      [] { throw std::runtime_error("Absturz im Test"); },
      [&](DWORD code, EXCEPTION_POINTERS* pointers) -> LONG {
        // The dialog runs inside this call. The step clicks IDOK, the continue button, which comes
        // back as verdict 1 and is turned into EXCEPTION_EXECUTE_HANDLER; another verdict would
        // let the search for a handler go on.
        const int verdict = GetCrashGuard()->OnException(code, pointers);
        handlerRan = verdict == 1;
        return verdict == 1 ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_CONTINUE_SEARCH;
      });
  ExitCrashGuard();
  EXPECT_FALSE(completed);
  EXPECT_TRUE(handlerRan);
  EXPECT_EQ(main.StepsRun(), 1u);
  EXPECT_EQ(caption, L"Sonvera funktioniert nicht mehr");
  EXPECT_EQ(send, L"Fehlerbericht an Orvel senden");
}

// Crashes happen on worker threads as well: there the dialog runs on the
// crashing thread without an owner while the GUI thread goes on.
TEST_F(FoundationSeamsTest, TheCrashDialogRunsOnAWorkerThreadWithoutOwner) {
  ICrashDialogPresenter* presenter = InstalledPresenter();
  // No steps on purpose: if the dialog wrongly took main as its owner, its first idle message
  // would set the exhausted flag that the last line checks.
  main.Script({});
  // Shared by the test and the worker through a shared_ptr, so whichever ends last frees it. The
  // -1 stands for "no answer yet"; the test polls for its change.
  struct State {
    std::atomic<INT_PTR> result{-1};
    CCrashDialogModel model;
  };
  auto state = std::make_shared<State>();
  state->model = Model(true, true);
  // A caption of its own, set before the thread starts, lets the search by title find this dialog
  // and no other.
  wcscpy(state->model.caption, L"Arbeiter funktioniert nicht mehr");
  std::thread worker([state, presenter] { state->result = presenter->ShowCrashDialog(state->model); });
  HWND dialog = nullptr;
  // The dialog belongs to the worker's message loop, so the test has to look for it from outside,
  // serving its own windows meanwhile.
  EXPECT_TRUE(PumpUntil([&] { return (dialog = WindowTitled(L"Arbeiter funktioniert nicht mehr")) != nullptr; },
                        20000));
  if (dialog != nullptr) {
    EXPECT_EQ(::GetWindow(dialog, GW_OWNER), nullptr);
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(CCrashDlg::IDC_PASS_TO_WINDOWS, BN_CLICKED), 0);
  }
  // Waiting for the result before joining keeps a stuck dialog from hanging the test run: after 20
  // seconds it fails instead.
  if (!PumpUntil([&] { return state->result.load() != -1; }, 20000)) {
    worker.detach();  // the dialog never came or never ended; the state outlives the test
    FAIL() << "the worker's crash dialog did not end";
  }
  // Storing the result is the last thing the worker does, so this join returns promptly.
  worker.join();
  EXPECT_EQ(state->result.load(), CCrashDialogModel::kPassToWindows);
  EXPECT_FALSE(main.Exhausted());
}

// The first step sends the commands directly, past the disabled buttons. If the dialog obeyed one
// of them it would end at once, the second step would not run, and both the answer and the count
// of 2 would be wrong.
TEST_F(FoundationSeamsTest, ADisabledCrashButtonEndsNothing) {
  ICrashDialogPresenter* presenter = InstalledPresenter();
  // Both flags start as true, so the false expected at the end has to come from the step.
  bool sendEnabled = true, contEnabled = true;
  main.Script({[&](HWND dialog) {
                 sendEnabled = ::IsWindowEnabled(::GetDlgItem(dialog, CCrashDlg::IDC_SEND_REPORT));
                 contEnabled = ::IsWindowEnabled(::GetDlgItem(dialog, IDOK));
                 // A command of a disabled button (as a stray message could send it).
                 ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(CCrashDlg::IDC_SEND_REPORT, BN_CLICKED), 0);
                 ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
               },
               [&](HWND dialog) { ClickItem(dialog, IDCANCEL); }});
  const CCrashDialogModel model = Model(false, false);
  EXPECT_EQ(presenter->ShowCrashDialog(model), CCrashDialogModel::kCloseProgram);
  EXPECT_EQ(main.StepsRun(), 2u);
  EXPECT_FALSE(sendEnabled);
  EXPECT_FALSE(contEnabled);
}

// Sum of the wParam values that Counter has received. Tests set it to 0 after pumping away older
// messages and before sending their own.
UINT g_pumped = 0;
LRESULT CALLBACK Counter(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 20) {
    g_pumped += static_cast<UINT>(wParam);
    // A recognisable answer: a sender that gets 7 back knows that this procedure handled the
    // message and not DefWindowProcW.
    return 7;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

// A wait that never ends by itself: the user cancels its dialog.
class EndlessWait : public CPortionedTodo {
 public:
  EndlessWait(DWORD timeout, DWORD delay) : CPortionedTodo(timeout, delay, 50) { SetTitle(L"Warten auf den Test"); }
  // Run calls this again and again. Early portions look for the wait's dialog and note its title
  // and the state of the main window; a later one samples g_pumped and clicks Cancel once. Finding
  // and clicking fall into different portions so that the dialog gets pumped in between.
  void DoPortion() override {
    ++portions;
    if (dialog == nullptr) {
      // Without an open popup GetLastActivePopup returns the window it was given, which the next
      // line turns back into "not found yet". main has to be set before Run.
      dialog = ::GetLastActivePopup(::GetAncestor(main, GA_ROOT));
      if (dialog == main) dialog = nullptr;
      if (dialog != nullptr) {
        title = TextOf(dialog);
        mainEnabled = ::IsWindowEnabled(main);
      }
    } else if (::IsWindow(dialog) && clickCancel && !clicked) {
      // The dialog has been updated (and pumped) once since it was found.
      pumpedInWait = g_pumped;
      ClickItem(dialog, IDCANCEL);
      clicked = true;
    }
    ::Sleep(5);
  }
  // The wait can therefore end only through the user's cancel or through its time-out.
  bool IsDone() override { return false; }
  HWND main = nullptr;
  HWND dialog = nullptr;
  std::wstring title;
  // Starts as true, so the expected false has to be observed while the dialog is up.
  bool mainEnabled = true;
  bool clickCancel = true;
  bool clicked = false;
  // A start value different from the expected 0, so that a wait in which the click never happened
  // does not pass.
  UINT pumpedInWait = 99;
  int portions = 0;
};

TEST_F(FoundationSeamsTest, ThePortionedWaitShowsItsDialogAfterTheDelayAndStopsWhenTheUserCancels) {
  ASSERT_EQ(GetWaitFeedbackUI(), GetWaitFeedbackUIImpl());
  // The test declares its own thread to be both the GUI and the main thread; the previous ids are
  // kept to be put back at the end for the tests that follow.
  const DWORD gui = GetGuiThreadId(), mainThread = GetMainThreadId();
  SetGuiThreadId(::GetCurrentThreadId());
  SetMainThreadId(::GetCurrentThreadId());
  // No steps: the time-out warning that follows the cancelled wait is ended by its first idle
  // message. The exhausted flag checked below is thus the proof that the warning appeared.
  main.Script({});
  HWND other = ::CreateWindowExW(0, TestClass(L"SeamWaitOther", &Counter), L"", WS_POPUP, 0, 0, 10, 10,
                                 nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  // Creation messages are cleared away first; then the counter is zeroed and exactly one message
  // with value 1 is left waiting for the other window.
  Pump();
  g_pumped = 0;
  ASSERT_TRUE(::PostMessageW(other, WM_USER + 20, 1, 0));
  EndlessWait wait(60000, 0);
  wait.main = main.GetSafeHwnd();
  wait.Run();
  EXPECT_TRUE(wait.WasCancelled());
  // Another window's message waits while the dialog is pumped (the time-out
  // warning's box, which follows the cancelled wait, runs its own loop).
  EXPECT_EQ(wait.pumpedInWait, 0u);
  EXPECT_TRUE(main.Exhausted());
  Pump();
  // The posted message was delayed, not lost: 0 while the wait's dialog was pumped, 1 after the
  // warning's loop and this Pump.
  EXPECT_EQ(g_pumped, 1u);
  ::DestroyWindow(other);
  EXPECT_NE(wait.dialog, nullptr);
  EXPECT_EQ(wait.title, L"Warten auf den Test");
  // Modal on the main thread: the main window took no input meanwhile, and does again.
  EXPECT_FALSE(wait.mainEnabled);
  EXPECT_TRUE(::IsWindowEnabled(main.GetSafeHwnd()));
  EXPECT_FALSE(::IsWindow(wait.dialog));
  SetGuiThreadId(gui);
  SetMainThreadId(mainThread);
}

TEST_F(FoundationSeamsTest, AWaitOffTheGuiThreadShowsNoDialog) {
  const DWORD gui = GetGuiThreadId();
  // Any id other than the current one will do; it makes Run believe that it is called off the GUI
  // thread.
  SetGuiThreadId(::GetCurrentThreadId() + 1);
  // With a time-out of 100 instead of 60000 this wait is meant to run out, as nobody cancels it.
  EndlessWait wait(100, 0);
  wait.main = main.GetSafeHwnd();
  wait.clickCancel = false;
  // The time-out warning goes to the program's message box; end it.
  main.Script({[](HWND box) { ::PostMessageW(box, WM_COMMAND, IDOK, 0); }});
  wait.Run();
  EXPECT_EQ(wait.dialog, nullptr);
  EXPECT_FALSE(wait.WasCancelled());
  // The sum covers both ways the warning can reach the main window, as a request or as an idle box
  // that runs the step, and demands exactly one of them.
  EXPECT_EQ(main.requests + static_cast<int>(main.StepsRun()), 1);
  SetGuiThreadId(gui);
}

TEST_F(FoundationSeamsTest, ThePerformanceMonitorGetsItsWindowAndTheCpuUsageInItsTitle) {
  CPerformanceDialog* monitor = CPerformanceDialog::GetInstance();
  ASSERT_TRUE(monitor->Create());
  monitor->ToggleVisible();
  HWND window = nullptr;
  // The timer's tick writes the title with the usage.
  ASSERT_TRUE(PumpUntil([&] {
    HWND found = nullptr;
    // The tick replaces the title given at creation, so the window is found by the new prefix;
    // finding it proves in itself that the timer ran.
    for (HWND w = ::GetWindow(::GetDesktopWindow(), GW_CHILD); w != nullptr; w = ::GetWindow(w, GW_HWNDNEXT))
      if (TextOf(w).rfind(L"Performance: CPU Usage ", 0) == 0) found = w;
    window = found;
    return found != nullptr;
  }, 5000));
  EXPECT_TRUE(::IsWindowVisible(window));
  const std::wstring title = TextOf(window);
  // Starts below the allowed range, so a title that cannot be parsed also fails the comparison
  // with 0.
  double usage = -2;
  EXPECT_EQ(swscanf(title.c_str(), L"Performance: CPU Usage %lf%%", &usage), 1) << title;
  EXPECT_GE(usage, 0.0);
  EXPECT_LE(usage, 100.0);
  monitor->ToggleVisible();
  EXPECT_FALSE(::IsWindowVisible(window));
  CPerformanceDialog::DestroyInstance();
  EXPECT_FALSE(::IsWindow(window));
}

TEST_F(FoundationSeamsTest, ThePerformanceWindowsContextMenuSortsAndItsFrameKeepsItsWidth) {
  CPerformanceDialog* monitor = CPerformanceDialog::GetInstance();
  ASSERT_TRUE(monitor->Create());
  // Looked up before anything is pumped: the window still has the title from its creation, which
  // the first timer tick would overwrite.
  HWND window = WindowTitled(L"Performance Monitor");
  ASSERT_NE(window, nullptr);
  monitor->ToggleVisible();
  // Sorting by group is set first, so that the menu's "Sort by ThreadID" has something to change.
  monitor->OnCommand(CPerformanceDialog::kCmdSortByGroup);
  ASSERT_EQ(monitor->GetFlags() & CPerformanceDialog::kSortByThread, 0u);
  // The menu loop takes the keys: the first item, "Sort by ThreadID".
  Press(VK_DOWN);
  // Both keys are queued before WM_CONTEXTMENU is sent, because the send returns only after the
  // menu has closed. Keys pressed after it would come too late.
  Press(VK_RETURN);
  RECT r{};
  ::GetWindowRect(window, &r);
  ::SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(r.left + 20, r.top + 40));
  EXPECT_NE(monitor->GetFlags() & CPerformanceDialog::kSortByThread, 0u);
  EXPECT_EQ(monitor->GetFlags() & CPerformanceDialog::kSortByGroup, 0u);
  // Escape leaves the menu without a command, so the sorting chosen before has to stay.
  Press(VK_ESCAPE);
  ::SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(r.left + 20, r.top + 40));
  EXPECT_NE(monitor->GetFlags() & CPerformanceDialog::kSortByThread, 0u);

  // The proposed frame is 800 wide. Dragging the right edge keeps the left one at 100 and brings
  // the width back to 600, so the right edge lands at 700.
  RECT drag{100, 100, 900, 500};
  ::SendMessageW(window, WM_SIZING, 2 /* right edge */, reinterpret_cast<LPARAM>(&drag));
  EXPECT_EQ(drag.right - drag.left, 600);
  EXPECT_EQ(drag.left, 100);
  drag = RECT{50, 100, 900, 500};
  ::SendMessageW(window, WM_SIZING, 1 /* left edge */, reinterpret_cast<LPARAM>(&drag));
  // For the left edge the right one stays put: 900 - 600 = 300, although the drag proposed 50.
  EXPECT_EQ(drag.left, 300);
  CPerformanceDialog::DestroyInstance();
  EXPECT_FALSE(::IsWindow(window));
}

TEST_F(FoundationSeamsTest, ThePerformanceWindowShowsRowsAndTheScrollBar) {
  IPerformanceMonitorWindow* window = CreatePerformanceMonitorWindow(nullptr);
  ASSERT_NE(window, nullptr);
  // The RECT holds edges, not a size: 610 - 10 gives the width of 600 checked below.
  window->MoveWindow(RECT{10, 10, 610, 200});
  window->SetRows({{L"erste Zeile", true}, {L"zweite Zeile", false}});
  window->SetTitle(L"Titel");
  const RECT r = window->GetWindowRect();
  EXPECT_EQ(r.right - r.left, 600);
  EXPECT_GT(window->GetClientHeight(), 0);
  // Moving the window and giving it rows and a title must not show it; ShowNoActivate does.
  EXPECT_FALSE(window->IsVisible());
  window->ShowNoActivate();
  EXPECT_TRUE(window->IsVisible());
  window->SetScrollBar(true, 40, 5, 3);
  // Fewer rows than before, set while the scroll bar is on.
  window->SetRows({{L"nur eine", true}});
  // The caller owns the window object that CreatePerformanceMonitorWindow returned.
  delete window;
}

TEST(SystemCpuUsage, IsAPercentageThatSeesWork) {
  // This result is dropped. The 300 ms of spinning then lie between two calls, so the second has
  // work to report.
  GetSystemCpuUsage();
  const DWORD start = ::GetTickCount();
  // volatile forces the additions to be carried out, so the loop really keeps a processor busy.
  volatile unsigned long spin = 0;
  while (::GetTickCount() - start < 300) spin = spin + 1;
  const double usage = GetSystemCpuUsage();
  EXPECT_GT(usage, 0.0);
  EXPECT_LE(usage, 100.0);
}

// ---- message trap ----

LRESULT CALLBACK Target(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // 42 tells the sender that the target's own procedure answered, which is how the test sees
  // whether the trap let the message through.
  if (message == WM_USER + 10) return 42;
  return ::DefWindowProcW(window, message, wParam, lParam);
}
UINT g_seen = 0;
LRESULT CALLBACK Receiver(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 99) {
    // The trap passes the caught message as a record in lParam, under the number given to
    // SetReceiver.
    auto* record = reinterpret_cast<OvOSAL::CMsgTrap::TrapRecord*>(lParam);
    if (record->message == WM_USER + 10) {
      ++g_seen;
      return record->wParam == 1 ? 0 : 1;  // veto when wParam is 1
    }
    // Nonzero lets a message pass. Other messages trapped from the target have to go on to it, or
    // the window would stop working normally.
    return 1;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(FoundationSeamsTest, TheMessageTrapSubclassesThroughTheWindowLayer) {
  ASSERT_EQ(OvOSAL::GetMsgTrapWindowing(), GetMsgTrapWindowingImpl());
  HWND target = ::CreateWindowExW(0, TestClass(L"SeamTrapTarget", &Target), L"", WS_POPUP, 0, 0, 10, 10,
                                  nullptr, nullptr, nullptr, nullptr);
  HWND receiver = ::CreateWindowExW(0, TestClass(L"SeamTrapReceiver", &Receiver), L"", WS_POPUP, 0, 0, 10,
                                    10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(target, nullptr);
  g_seen = 0;
  {
    // The inner block ends the trap's life before the last checks, which need the window without
    // it.
    OvOSAL::CMsgTrap trap;
    trap.SetReceiver(receiver, WM_USER + 99);
    ASSERT_TRUE(trap.Attach(target));
    EXPECT_EQ(::SendMessageW(target, WM_USER + 10, 0, 0), 42);  // passed on
    EXPECT_EQ(::SendMessageW(target, WM_USER + 10, 1, 0), 1);   // vetoed
    // The vetoed message was seen as well: the receiver is asked first and decides afterwards.
    EXPECT_EQ(g_seen, 2u);
    // The handle names no window, so attaching has to fail.
    EXPECT_FALSE(trap.Attach(reinterpret_cast<HWND>(static_cast<intptr_t>(0x7ffff0))));
  }
  // The trap's end puts the window's own procedure back.
  EXPECT_EQ(::SendMessageW(target, WM_USER + 10, 1, 0), 42);
  EXPECT_EQ(g_seen, 2u);
  ::DestroyWindow(target);
  ::DestroyWindow(receiver);
}

// ---- restart messenger and message pump ----

TEST_F(FoundationSeamsTest, TheRestartMessengerAndTheMessagePumpUseTheThreadsQueue) {
  IRestartMessenger* messenger = GetRestartMessengerImpl();
  EXPECT_EQ(messenger->GetSyncMessage(), ::RegisterWindowMessageW(L"CmSyncMessage"));
  EXPECT_EQ(messenger->GetMainWindow(), main.GetSafeHwnd());
  // Atom names are compared without regard to case, so the second call returns the same atom and
  // raises its use count to 2. String atoms start at 0xC000.
  const ATOM a = messenger->AddAtom(L"C:\\Programme\\Sonvera\\Update.exe");
  const ATOM b = messenger->AddAtom(L"c:\\programme\\sonvera\\update.exe");
  const ATOM c = messenger->AddAtom(L"Delete\tC:\\x");
  EXPECT_GE(a, 0xC000);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  messenger->DeleteAtom(a);
  // One use is left after the first delete, so the text is still there, spelled as it was first
  // added. The second delete removes it, without touching the atom in c.
  EXPECT_EQ(RestartAtomText(a), L"C:\\Programme\\Sonvera\\Update.exe");
  messenger->DeleteAtom(b);
  EXPECT_EQ(RestartAtomText(a), L"");
  EXPECT_EQ(RestartAtomText(c), L"Delete\tC:\\x");
  messenger->DeleteAtom(c);

  HWND window = ::CreateWindowExW(0, TestClass(L"SeamPumpCounter", &Counter), L"", WS_POPUP, 0, 0, 10, 10,
                                  nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  Pump();
  g_pumped = 0;
  // Send calls the procedure at once and returns its 7, adding 5 to the counter. The posted 2
  // stays in the queue until the pump takes it, which makes 5 + 2 = 7.
  EXPECT_EQ(messenger->Send(window, WM_USER + 20, 5, 0), 7);
  ASSERT_TRUE(messenger->Post(window, WM_USER + 20, 2, 0));

  ASSERT_EQ(GetThreadMessagePump(), GetThreadMessagePumpImpl());
  IThreadMessagePump* pump = GetThreadMessagePump();
  EXPECT_TRUE(pump->HasMessage());
  EXPECT_TRUE(pump->PumpMessage());
  EXPECT_EQ(g_pumped, 7u);
  // Asks about the message pumped just before, the posted one.
  EXPECT_TRUE(pump->IsIdleMessage());
  // Empties the queue, so that the next message the pump meets is the quit message, for which it
  // returns false.
  Pump();
  ::PostQuitMessage(3);
  EXPECT_FALSE(pump->PumpMessage());
  ::DestroyWindow(window);
}

// Runs without the fixture: neither application window nor other installation is around, so every
// getter has to be back at null after the removal.
TEST(FoundationSeamsInstall, RemovingTakesBackOnlyWhatIsOurs) {
  InstallFoundationSeams();
  RemoveFoundationSeams();
  EXPECT_EQ(GetWaitFeedbackUI(), nullptr);
  EXPECT_EQ(GetThreadMessagePump(), nullptr);
  EXPECT_EQ(OvOSAL::GetMsgTrapWindowing(), nullptr);
  EXPECT_EQ(SetCrashDialogPresenter(nullptr), nullptr);
  // Without the window layer's factory the monitor cannot get a window and Create reports it.
  // GetInstance has made the object nevertheless, so it is destroyed below.
  EXPECT_FALSE(CPerformanceDialog::GetInstance()->Create());
  CPerformanceDialog::DestroyInstance();
}

}  // namespace
