// Threaded dialogs: a dialog on its own thread with a real (headless)
// window and message loop, started, waited for, shown, hidden and closed
// from the test thread, with the bounded waits of every hand-shake.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/mfc/AfxWin.h"
#include "skin/drawing/ThreadedDialog.h"

namespace {

// Set during static initialisation, so the variable is in place before a test body creates a
// window. The last argument replaces a value that is already there.
const int g_headless = setenv("SONVERA_HEADLESS", "1", 1);
// Show posts this private message so that the window is shown or hidden on the thread that owns
// it.
constexpr UINT kShowMessage = WM_APP + 1;

// A splash dialog: a pop-up window on the dialog thread; Close posts
// WM_CLOSE, the window's end ends the loop. `ready` and `closable` script
// the cases.
class FakeSplash : public IOVSplashScreenDialog {
 public:
  // Counts living objects. Tests compare it with 0 at the end to prove that neither the threaded
  // wrapper nor the factory still holds a dialog.
  static std::atomic<int> alive;
  // The switches and results are atomic because the test thread sets and reads them while the
  // dialog thread is running.
  std::atomic<bool> ready{true};
  std::atomic<bool> closable{true};
  // The answer Show gives. False tells the caller that hiding goes on in the background and that
  // the dialog will end by itself.
  std::atomic<bool> immediateShow{true};
  std::atomic<bool> windowFails{false};
  std::atomic<int> closeCalls{0};
  std::atomic<DWORD> thread{0};
  std::atomic<HWND> hwnd{nullptr};
  // Guards status, a string that cannot be atomic. Tests take the same lock before they read it.
  std::mutex textLock;
  std::wstring status;
  std::wstring createdFolder;

  FakeSplash() { ++alive; }
  ~FakeSplash() override { --alive; }

  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Null for messages sent while CreateWindowExW is still running, because the pointer is stored
    // only afterwards. That is why the WM_CLOSE branch tests self first.
    auto* self = reinterpret_cast<FakeSplash*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    if (m == WM_CLOSE) {
      // Returning without DestroyWindow swallows the request: the window stays, and so does the
      // message loop.
      if (self && !self->closable) return 0;
      DestroyWindow(h);
      return 0;
    }
    if (m == kShowMessage) {
      ShowWindow(h, w ? SW_SHOW : SW_HIDE);
      return 0;
    }
    // PostQuitMessage makes GetMessageW in Run return 0. This is how a destroyed window ends the
    // dialog thread.
    if (m == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(h, m, w, l);
  }

  // Has to run on the thread that later calls Run, since a window's messages go to the queue of
  // the thread that created it. On failure hwnd stays null, so IsReady keeps answering false.
  bool Create(const CThreadableDialogCreateInfo& info) override {
    if (auto* splash = dynamic_cast<const CThreadableSplashScreenCreateInfo*>(&info))
      createdFolder = splash->skinFolder;
    // A class name can be registered only once per process, while each test creates new dialogs.
    // The static local runs the registration on the first call alone.
    static const bool registered = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof(wc);
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = L"SkinFakeSplash";
      return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    thread = GetCurrentThreadId();
    if (windowFails) return false;
    HWND h = CreateWindowExW(0, L"SkinFakeSplash", L"Splash", WS_POPUP, 10, 10, 200, 100, nullptr, nullptr,
                             nullptr, nullptr);
    if (h == nullptr) return false;
    // Stored before hwnd is published: once hwnd is set, IsReady may answer true and other threads
    // may post messages that need this pointer.
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    hwnd = h;
    return true;
  }
  void Run() override {
    ShowWindow(hwnd, SW_SHOW);
    MSG msg;
    // The comparison with > 0 ends the loop on WM_QUIT (0) and also on an error (-1), which a
    // plain truth test would treat as a message.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // Only posts the request and returns at once, because DestroyWindow must be called on the
  // window's own thread. The caller has to wait for the thread to end.
  void Close() override {
    ++closeCalls;
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
  }
  bool Show(bool show) override {
    // The window changes only when the dialog thread takes the message, so tests poll for
    // visibility after Show instead of checking it directly.
    PostMessageW(hwnd, kShowMessage, show ? 1 : 0, 0);
    return immediateShow;
  }
  bool IsVisible() override { return IsWindowVisible(hwnd) != FALSE; }
  bool IsReady() override { return ready && hwnd.load() != nullptr; }
  void SetStatusText(const wchar_t* text) override {
    std::lock_guard<std::mutex> lock(textLock);
    status = text;
  }
  HWND GetSplashWindow() override { return hwnd; }
};
std::atomic<int> FakeSplash::alive{0};

class Finished : public IOVThreadedDialogListener {
 public:
  std::atomic<int> count{0};
  void OnDialogThreadFinished() override { ++count; }
};

// What the next dialog should do. With fail the factory returns no object at all; with windowFails
// it returns one whose Create answers false.
struct Scripted {
  bool ready = true, closable = true, immediate = true, fail = false, windowFails = false;
};
// A strong reference that lets tests look at the dialog after the wrapper has dropped it. It must
// be reset before alive is expected to be 0.
std::shared_ptr<FakeSplash> g_last;
void UseFactory(Scripted s) {
  // The script is captured by value because the factory is called after UseFactory has returned.
  // The switches are set before the object is handed out, so Create already sees them.
  SetSplashScreenDialogFactory([s]() -> std::shared_ptr<IOVSplashScreenDialog> {
    if (s.fail) return nullptr;
    auto d = std::make_shared<FakeSplash>();
    d->ready = s.ready;
    d->closable = s.closable;
    d->immediateShow = s.immediate;
    d->windowFails = s.windowFails;
    g_last = d;
    return d;
  });
}

double SecondsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Polls every 10 ms and checks once more at the end. The default of 5000 ms gives 500 rounds, so a
// condition that stays false costs about five seconds.
template <class F>
bool WaitFor(F&& f, int ms = 5000) {
  for (int i = 0; i < ms / 10; ++i) {
    if (f()) return true;
    Sleep(10);
  }
  return f();
}

class Threaded : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)g_headless;
    g_last.reset();
  }
  void TearDown() override {
    g_last.reset();
    // The factory outlives a single test, so it is cleared to keep one test's script out of the
    // next.
    SetSplashScreenDialogFactory(nullptr);
  }
  SThreadedDialogBaseInitInfo Info() {
    SThreadedDialogBaseInitInfo info;
    info.skinFolder = L"C:\\Skin\\";
    info.iniFileName = L"splash.ini";
    info.creatorThreadId = GetCurrentThreadId();
    return info;
  }
};

TEST_F(Threaded, StartsReadyShowsAndCloses) {
  UseFactory({});
  Finished finished;
  {
    COV_SplashScreenDialogThreaded splash;
    splash.AddListener(&finished);
    splash.SetCreateInfo(Info());
    EXPECT_EQ(splash.GetSplashParameters().iniFileName, L"splash.ini");
    ASSERT_TRUE(splash.StartAndWaitReady());
    ASSERT_TRUE(g_last);
    EXPECT_NE(g_last->thread.load(), GetCurrentThreadId());
    EXPECT_EQ(g_last->createdFolder, L"C:\\Skin\\");
    // Readiness needs only the window handle, which Create stores before Run shows the window, so
    // visibility can come a little later.
    EXPECT_TRUE(WaitFor([&] { return splash.IsDialogVisible(); }));
    // A second start changes nothing.
    HWND window = g_last->hwnd;
    EXPECT_TRUE(splash.Start());
    EXPECT_EQ(g_last->hwnd.load(), window);
    splash.SetStatusText(L"Lade Datenbank");
    {
      std::lock_guard<std::mutex> lock(g_last->textLock);
      EXPECT_EQ(g_last->status, L"Lade Datenbank");
    }
    EXPECT_TRUE(splash.Show(0, nullptr));
    EXPECT_TRUE(WaitFor([&] { return !splash.IsDialogVisible(); }));
    EXPECT_TRUE(splash.Show(1, nullptr));
    EXPECT_TRUE(WaitFor([&] { return splash.IsDialogVisible(); }));

    const auto t = std::chrono::steady_clock::now();
    // Close returns only after the thread has ended, so the checks below need no polling: not
    // running, listener told once, dialog dropped, window destroyed.
    EXPECT_TRUE(splash.Close(nullptr));
    EXPECT_LT(SecondsSince(t), 5.0);
    EXPECT_FALSE(splash.IsRunning());
    EXPECT_EQ(finished.count.load(), 1);
    EXPECT_EQ(splash.GetDialog(), nullptr);
    EXPECT_FALSE(IsWindow(window));
  }
  g_last.reset();
  EXPECT_EQ(FakeSplash::alive.load(), 0);
}

TEST_F(Threaded, ReadinessWaitIsBounded) {
  UseFactory({.ready = false});
  COV_SplashScreenDialogThreaded splash;
  // The second limit bounds the wait for readiness, here 400 ms. The dialog reports not ready for
  // good, so the whole limit has to pass.
  splash.SetWaitLimits(10000, 400, 10000);
  splash.SetCreateInfo(Info());
  const auto t = std::chrono::steady_clock::now();
  // Running out of time is not a failure: the thread is alive, so the call still answers true. The
  // lower bound of 0.38 s leaves some room for timer resolution.
  EXPECT_TRUE(splash.StartAndWaitReady());
  const double s = SecondsSince(t);
  EXPECT_GE(s, 0.38);
  EXPECT_LT(s, 5.0);
  EXPECT_TRUE(splash.Close(nullptr));
}

TEST_F(Threaded, AnEarlyThreadEndNeverHangs) {
  // No dialog object, then a dialog whose window cannot be made: the thread
  // ends early, the running flag is clear, the listeners are told.
  const Scripted cases[] = {{.fail = true}, {.windowFails = true}};
  for (const Scripted& c : cases) {
    UseFactory(c);
    Finished finished;
    COV_SplashScreenDialogThreaded splash;
    splash.AddListener(&finished);
    splash.SetCreateInfo(Info());
    const auto t = std::chrono::steady_clock::now();
    splash.StartAndWaitReady();
    // The return value above is left unchecked; what counts is that the running flag clears and
    // the listener is told within the time limit.
    EXPECT_TRUE(WaitFor([&] { return !splash.IsRunning(); }));
    EXPECT_LT(SecondsSince(t), 5.0);
    EXPECT_TRUE(WaitFor([&] { return finished.count.load() == 1; }));
    EXPECT_EQ(splash.GetDialog(), nullptr);
    // Closing a dialog that does not run only activates the window given.
    EXPECT_TRUE(splash.Close(nullptr));
    EXPECT_FALSE(splash.Show(1, nullptr));
    EXPECT_FALSE(splash.IsDialogVisible());
    g_last.reset();
  }
  EXPECT_EQ(FakeSplash::alive.load(), 0);
}

TEST_F(Threaded, SplashCloseGivesUpOnADialogThatDoesNotEnd) {
  UseFactory({.closable = false});
  COV_SplashScreenDialogThreaded splash;
  // The third limit bounds the wait in Close, here 500 ms, since this dialog ignores WM_CLOSE.
  splash.SetWaitLimits(10000, 10000, 500);
  splash.SetCreateInfo(Info());
  ASSERT_TRUE(splash.StartAndWaitReady());
  std::shared_ptr<FakeSplash> dialog = g_last;
  ASSERT_TRUE(dialog);
  const auto t = std::chrono::steady_clock::now();
  EXPECT_FALSE(splash.Close(nullptr));
  const double s = SecondsSince(t);
  EXPECT_GE(s, 0.45);
  EXPECT_LT(s, 5.0);
  {
    std::lock_guard<std::mutex> lock(dialog->textLock);
    EXPECT_EQ(dialog->status, L"Close: wait timeout -> skip close!");
  }
  // Close asks the dialog twice before it gives up. It then leaves the window hidden and disabled,
  // while the thread goes on running.
  EXPECT_EQ(dialog->closeCalls.load(), 2);
  EXPECT_FALSE(IsWindowVisible(dialog->hwnd));
  EXPECT_FALSE(IsWindowEnabled(dialog->hwnd));
  EXPECT_TRUE(splash.IsRunning());
  // Let it end so the object can go.
  dialog->closable = true;
  // Now that closable is true, the posted WM_CLOSE is obeyed. The wait that follows lets the
  // thread finish before the wrapper is destroyed.
  dialog->Close();
  EXPECT_TRUE(WaitFor([&] { return !splash.IsRunning(); }));
}

TEST_F(Threaded, FadingSplashEndsItselfAfterHide) {
  // Show(false) answering false means a fade-out started: Close is not
  // called; the dialog ends itself when the fade is over.
  UseFactory({.immediate = false});
  COV_SplashScreenDialogThreaded splash;
  splash.SetCreateInfo(Info());
  ASSERT_TRUE(splash.StartAndWaitReady());
  std::shared_ptr<FakeSplash> dialog = g_last;
  // Plays the end of the fade: the window gets WM_CLOSE after 100 ms, while Close is waiting. The
  // captured shared pointer keeps the dialog alive for this thread.
  std::thread fade([dialog] {
    Sleep(100);
    PostMessageW(dialog->hwnd, WM_CLOSE, 0, 0);
  });
  EXPECT_TRUE(splash.Close(nullptr));
  fade.join();
  EXPECT_EQ(dialog->closeCalls.load(), 0);
  EXPECT_FALSE(splash.IsRunning());
}

// The window named to go back to takes the foreground from the splash; a
// window shown over it while the splash ended keeps it.
TEST_F(Threaded, TheSplashHandsTheForegroundBackUnlessAnotherWindowTookIt) {
  HWND main = CreateWindowExW(0, L"Static", L"Hauptfenster", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                              nullptr, nullptr);
  HWND tip = CreateWindowExW(0, L"Static", L"Tipp des Tages", WS_POPUP, 60, 0, 50, 50, nullptr, nullptr, nullptr,
                             nullptr);
  ASSERT_NE(main, nullptr);
  ASSERT_NE(tip, nullptr);
  // The first round leaves the splash in front, so main must get the foreground; the second puts
  // tip in front, which must keep it.
  for (const bool tipShown : {false, true}) {
    SCOPED_TRACE(tipShown ? "a window shown over the splash" : "the splash in front");
    UseFactory({});
    COV_SplashScreenDialogThreaded splash;
    splash.SetCreateInfo(Info());
    ASSERT_TRUE(splash.StartAndWaitReady());
    std::shared_ptr<FakeSplash> dialog = g_last;
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(dialog->hwnd.load()) != FALSE; }));
    ShowWindow(tip, tipShown ? SW_SHOW : SW_HIDE);
    SetForegroundWindow(tipShown ? tip : dialog->hwnd.load());
    // The close runs on a thread of its own, as the program's does, while
    // this thread (the windows' own) takes its messages.
    std::atomic<bool> closed{false};
    bool ended = false;
    std::thread closer([&] {
      ended = splash.Close(main);
      // Set after ended is written. The loop below stops on this flag, and join makes the plain
      // bool ready to be read.
      closed = true;
    });
    while (!closed) {
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
      Sleep(5);
    }
    closer.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(GetForegroundWindow(), tipShown ? tip : main);
  }
  DestroyWindow(tip);
  DestroyWindow(main);
}

TEST(ThreadedBase, CloseWithoutThreadActivatesTheWindow) {
  (void)g_headless;
  class Plain : public COVThreadedDialogBase {
   public:
    // Ending the thread here, not in a base destructor, keeps the overrides below in place for as
    // long as a thread could call them.
    ~Plain() override { EndThread(); }
    bool CreateDialogObject() override { return false; }
    bool CreateDialogWindow() override { return false; }
  } plain;
  HWND target = CreateWindowExW(0, L"Static", L"Hauptfenster", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(target, nullptr);
  EXPECT_FALSE(plain.IsRunning());
  EXPECT_TRUE(plain.Close(target));
  EXPECT_EQ(GetForegroundWindow(), target);
  DestroyWindow(target);
}

}  // namespace
