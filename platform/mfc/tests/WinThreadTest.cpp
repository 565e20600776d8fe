// Framework threads and the application object: user-interface threads
// with their own message loop, idle processing, worker threads, the main
// window ending the loop, and the registry profile.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/mfc/detail/ThreadState.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/kernel/Sync.h"

namespace {

// Runs during static initialisation, before any test starts. The final 0 tells setenv not to
// overwrite, so a value already present in the environment wins. The int exists only to give the
// call a place at namespace scope.
const int g_forceHeadless = setenv("SONVERA_HEADLESS", "1", 0);

// Guards g_events, which the framework threads append to while the test thread reads or clears it.
std::mutex g_lock;
std::vector<std::string> g_events;
void Event(const std::string& s) {
  std::lock_guard<std::mutex> g(g_lock);
  g_events.push_back(s);
}
// Returns a copy made under the lock, so a caller can compare it while other threads go on
// logging.
std::vector<std::string> Events() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_events;
}

constexpr UINT kKick = WM_APP + 40;

// Counts idle rounds; the first time round 3 is reached it posts itself a
// thread message (which restarts idle processing), the second time it quits.
class IdleThread : public CWinThread {
  // Lets AfxBeginThread build the object from RUNTIME_CLASS(IdleThread); the test never calls the
  // constructor itself.
  DECLARE_DYNCREATE(IdleThread)

 public:
  // With auto-delete off the object outlives its thread, so the test can still use m_hThread to
  // wait and read the exit code, and must then delete the object.
  IdleThread() { m_bAutoDelete = FALSE; }
  BOOL InitInstance() override {
    // Logging "self" shows that the thread object is already registered as the current one when
    // InitInstance runs.
    Event("InitInstance " + std::string(AfxGetThread() == this ? "self" : "other"));
    return TRUE;
  }
  // A TRUE result asks for another idle call with the next count. Counts 0, 1 and 2 return TRUE
  // and 3 returns FALSE, so a round logs four lines and then the loop waits for a message.
  BOOL OnIdle(LONG count) override {
    Event("OnIdle " + std::to_string(count));
    if (count == 3) {
      // The first round posts kKick with 5, which logs "OnKick 5" and restarts the count at 0. The
      // second round posts the quit message, whose 7 becomes the thread's exit code.
      if (++m_rounds == 1)
        PostThreadMessageW(GetCurrentThreadId(), kKick, 5, 0);
      else
        PostQuitMessage(7);
    }
    return count < 3;
  }
  int ExitInstance() override {
    Event("ExitInstance");
    // The base result carries the code given to PostQuitMessage, so returning anything else would
    // change the exit code the test expects.
    return CWinThread::ExitInstance();
  }

 protected:
  afx_msg void OnKick(WPARAM w, LPARAM) { Event("OnKick " + std::to_string(w)); }
  int m_rounds = 0;
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(IdleThread, CWinThread)
BEGIN_MESSAGE_MAP(IdleThread, CWinThread)
  ON_THREAD_MESSAGE(kKick, OnKick)
END_MESSAGE_MAP()

class MfcThread : public ::testing::Test {
 protected:
  // Empties the log so that each test compares only its own events. The frame test also calls this
  // directly between its cases.
  void SetUp() override {
    std::lock_guard<std::mutex> g(g_lock);
    g_events.clear();
  }
};

TEST_F(MfcThread, UiThreadRunsItsLoopWithIdleRoundsUntilQuit) {
  // Starting suspended makes the check for an empty log reliable: InitInstance cannot run before
  // ResumeThread.
  CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(IdleThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  ASSERT_NE(dynamic_cast<IdleThread*>(thread), nullptr);
  EXPECT_TRUE(Events().empty());  // suspended
  // ResumeThread returns the previous suspend count, so 1 means that this call set the thread
  // running.
  EXPECT_EQ(thread->ResumeThread(), 1u);
  ASSERT_EQ(WaitForSingleObject(thread->m_hThread, 20000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread->m_hThread, &code));
  EXPECT_EQ(code, 7u);
  // Two full idle rounds with the kick between them. A missing restart after the message would
  // leave out the second group of OnIdle lines.
  const std::vector<std::string> expected = {"InitInstance self", "OnIdle 0", "OnIdle 1", "OnIdle 2", "OnIdle 3",
                                             "OnKick 5",          "OnIdle 0", "OnIdle 1", "OnIdle 2", "OnIdle 3",
                                             "ExitInstance"};
  EXPECT_EQ(Events(), expected);
  delete thread;
}

// A UI thread whose main window ends the loop when it is destroyed; the
// window's PreTranslateMessage eats one message before it is dispatched.
class MainWnd : public CWnd {
 protected:
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_APP + 9) {
      Event("PreTranslate eats");
      // TRUE marks the message as consumed, so the loop does not dispatch it and OnApp9 is never
      // reached.
      return TRUE;
    }
    return FALSE;
  }
  afx_msg LRESULT OnApp9(WPARAM, LPARAM) {
    Event("OnApp9 (should not run)");
    return 0;
  }
  afx_msg LRESULT OnApp10(WPARAM, LPARAM) {
    Event("OnApp10");
    // Destruction runs PostNcDestroy, which deletes this object before DestroyWindow returns. No
    // member may be touched after this call.
    DestroyWindow();
    return 0;
  }
  void PostNcDestroy() override {
    Event("PostNcDestroy");
    // Requires the window to have been created with new, as WindowThread does, and must stay the
    // last statement.
    delete this;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MainWnd, CWnd)
  ON_MESSAGE(WM_APP + 9, OnApp9)
  ON_MESSAGE(WM_APP + 10, OnApp10)
END_MESSAGE_MAP()

class WindowThread : public CWinThread {
  DECLARE_DYNCREATE(WindowThread)

 public:
  WindowThread() { m_bAutoDelete = FALSE; }
  BOOL InitInstance() override {
    auto* wnd = new MainWnd;
    if (!wnd->CreateEx(0, nullptr, L"main", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr)) return FALSE;
    // Setting the main window is what ties the loop to it: nothing in this class or in MainWnd
    // posts a quit message.
    m_pMainWnd = wnd;
    EXPECT_EQ(AfxGetMainWnd(), wnd);
    // Both messages are posted, not sent, so they wait in the queue until InitInstance has
    // returned and the loop runs, and are then taken in this order.
    wnd->PostMessage(WM_APP + 9);
    wnd->PostMessage(WM_APP + 10);
    return TRUE;
  }
  int ExitInstance() override {
    Event(m_pMainWnd == nullptr ? "ExitInstance, no main window" : "ExitInstance, main window left");
    // Replaces the base result, so the thread's exit code is 3 whatever the quit message carried.
    return 3;
  }
};
IMPLEMENT_DYNCREATE(WindowThread, CWinThread)

TEST_F(MfcThread, DestroyingTheMainWindowEndsTheThread) {
  // The thread may start, and even finish, before this call returns. That is harmless to the
  // pointer because the constructor has already turned auto-delete off.
  CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(WindowThread));
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread->m_hThread, 20000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread->m_hThread, &code);
  EXPECT_EQ(code, 3u);
  const std::vector<std::string> expected = {"PreTranslate eats", "OnApp10", "PostNcDestroy",
                                             "ExitInstance, no main window"};
  EXPECT_EQ(Events(), expected);
  delete thread;
}

// A UI thread that never sets a main window: its loop still pre-translates
// through the target window's tree and dispatches the rest.
class PlainWnd : public CWnd {
 protected:
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_APP + 11) {
      Event("PreTranslate eats 11");
      return TRUE;
    }
    return FALSE;
  }
  afx_msg LRESULT OnApp11(WPARAM, LPARAM) {
    Event("OnApp11 (should not run)");
    return 0;
  }
  afx_msg LRESULT OnApp12(WPARAM, LPARAM) {
    Event("OnApp12");
    // No main window exists to end this loop, so the handler does it; the 5 arrives as the exit
    // code through the base ExitInstance.
    PostQuitMessage(5);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(PlainWnd, CWnd)
  ON_MESSAGE(WM_APP + 11, OnApp11)
  ON_MESSAGE(WM_APP + 12, OnApp12)
END_MESSAGE_MAP()

class NoMainWindowThread : public CWinThread {
  DECLARE_DYNCREATE(NoMainWindowThread)

 public:
  NoMainWindowThread() { m_bAutoDelete = FALSE; }
  BOOL InitInstance() override {
    if (!m_wnd.CreateEx(0, AfxRegisterWndClass(0), L"not main", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr))
      return FALSE;
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    // It has no target window, so there is no window tree to pre-translate through. The loop has
    // to pass over it and still deliver the two window messages behind it.
    PostThreadMessageW(GetCurrentThreadId(), WM_APP + 13, 0, 0);  // a thread message nobody maps
    m_wnd.PostMessage(WM_APP + 11);
    m_wnd.PostMessage(WM_APP + 12);
    return TRUE;
  }
  int ExitInstance() override {
    Event("ExitInstance");
    // A window can be destroyed only by the thread that created it. ExitInstance still runs on
    // that thread, whereas the later delete runs on the test's thread.
    m_wnd.DestroyWindow();
    return CWinThread::ExitInstance();
  }

 private:
  // Held by value, so it lives as long as the thread object; PlainWnd, unlike MainWnd, does not
  // delete itself.
  PlainWnd m_wnd;
};
IMPLEMENT_DYNCREATE(NoMainWindowThread, CWinThread)

TEST_F(MfcThread, LoopWithoutMainWindowPreTranslatesAndDispatches) {
  CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(NoMainWindowThread));
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread->m_hThread, 20000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread->m_hThread, &code);
  EXPECT_EQ(code, 5u);
  const std::vector<std::string> expected = {"PreTranslate eats 11", "OnApp12", "ExitInstance"};
  EXPECT_EQ(Events(), expected);
  delete thread;
}

// 0 means the worker has not run, 1 that AfxGetThread matched the thread object, 2 that it did
// not.
std::atomic<int> g_workerRan{0};
UINT Worker(LPVOID param) {
  // The parameter is the address of the test's own pointer, not the thread object. It holds the
  // right value only once AfxBeginThread's result has been assigned.
  auto* self = static_cast<CWinThread**>(param);
  g_workerRan = (AfxGetThread() == *self) ? 1 : 2;
  return 42;
}

TEST_F(MfcThread, WorkerThreadSuspendedWithPriority) {
  g_workerRan = 0;
  CWinThread* thread = nullptr;
  // The object's address is not known before the call, so &thread is passed instead.
  // CREATE_SUSPENDED keeps Worker from reading it before the assignment.
  thread = AfxBeginThread(Worker, &thread, THREAD_PRIORITY_BELOW_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(thread->m_bAutoDelete);
  thread->m_bAutoDelete = FALSE;  // safe: it has not started
  EXPECT_EQ(thread->GetThreadPriority(), THREAD_PRIORITY_BELOW_NORMAL);
  EXPECT_EQ(g_workerRan.load(), 0);
  thread->ResumeThread();
  ASSERT_EQ(WaitForSingleObject(thread->m_hThread, 20000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread->m_hThread, &code);
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(g_workerRan.load(), 1);  // AfxGetThread answered the thread object
  delete thread;
  // The cast selects the overload taking a function; a bare nullptr would also fit the one taking
  // a runtime class.
  EXPECT_EQ(AfxBeginThread(static_cast<AFX_THREADPROC>(nullptr), nullptr), nullptr);
  EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CWnd)), nullptr);  // not a thread class
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

UINT EndsEarly(LPVOID) {
  Event("before");
  // Does not return, which is why the function has no return statement. FALSE keeps the thread
  // object, which the test deletes.
  AfxEndThread(9, FALSE);
}

TEST_F(MfcThread, AfxEndThreadEndsWithTheCode) {
  CWinThread* thread = AfxBeginThread(EndsEarly, nullptr, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  thread->m_bAutoDelete = FALSE;
  thread->ResumeThread();
  ASSERT_EQ(WaitForSingleObject(thread->m_hThread, 20000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread->m_hThread, &code);
  EXPECT_EQ(code, 9u);
  EXPECT_EQ(Events(), std::vector<std::string>{"before"});
  delete thread;
}

// ---- the application object and its profile ----

TEST_F(MfcThread, ProfileInTheRegistry) {
  CWinApp app(L"SonveraProfileTest");
  EXPECT_EQ(AfxGetApp(), &app);
  EXPECT_EQ(AfxGetThread(), &app);
  // A non-null start value, never dereferenced, so that finding nullptr afterwards proves the
  // lambda stored it.
  CWinThread* other = reinterpret_cast<CWinThread*>(1);
  std::thread([&other] { other = AfxGetThread(); }).join();
  EXPECT_EQ(other, nullptr);  // a thread the framework did not start has none
  EXPECT_STREQ(AfxGetAppName(), L"SonveraProfileTest");
  // Without a registry key (and no private-profile functions here) reads
  // give the default and writes fail.
  EXPECT_EQ(app.GetProfileInt(L"S", L"n", 17), 17u);
  EXPECT_FALSE(app.WriteProfileInt(L"S", L"n", 1));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_EQ(app.GetAppRegistryKey(), nullptr);

  // The process id keeps the keys of simultaneous runs apart.
  std::wstring company = L"SonveraTest" + std::to_wstring(getpid());
  app.SetRegistryKey(company.c_str());
  EXPECT_STREQ(app.m_pszProfileName, L"SonveraProfileTest");
  struct Case {
    const wchar_t* entry;
    int value;
  };
  // -5 passes through an unsigned value and is cast back to int. Zero must come back as 0, not as
  // the default 99, which tells a stored zero from a missing entry.
  for (const Case& c : {Case{L"Width", 640}, Case{L"Negative", -5}, Case{L"Zero", 0}}) {
    EXPECT_TRUE(app.WriteProfileInt(L"Window", c.entry, c.value));
    EXPECT_EQ(static_cast<int>(app.GetProfileInt(L"Window", c.entry, 99)), c.value) << c.entry;
  }
  EXPECT_EQ(app.GetProfileInt(L"Window", L"Missing", 99), 99u);
  EXPECT_TRUE(app.WriteProfileString(L"Paths", L"Last", L"C:\\Musik\\Grüße"));
  EXPECT_EQ(app.GetProfileString(L"Paths", L"Last"), CString(L"C:\\Musik\\Grüße"));
  EXPECT_EQ(app.GetProfileString(L"Paths", L"None", L"dflt"), CString(L"dflt"));
  EXPECT_EQ(app.GetProfileString(L"Paths", L"None"), CString(L""));
  // A string is no number: the default.
  EXPECT_EQ(app.GetProfileInt(L"Paths", L"Last", 3), 3u);
  // The embedded 0 shows that the length comes from the size, not from a terminator.
  BYTE bytes[] = {1, 2, 0, 255};
  EXPECT_TRUE(app.WriteProfileBinary(L"Bin", L"b", bytes, 4));
  LPBYTE data = nullptr;
  UINT size = 0;
  ASSERT_TRUE(app.GetProfileBinary(L"Bin", L"b", &data, &size));
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(data[3], 255);
  // GetProfileBinary allocates the buffer and the caller owns it.
  delete[] data;

  // The values are where the framework puts them.
  std::wstring path = L"Software\\" + company + L"\\SonveraProfileTest\\Window";
  // bytesRead goes in as the buffer's capacity and comes back as the size read.
  DWORD value = 0, bytesRead = sizeof(value);
  EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, path.c_str(), L"Width", RRF_RT_REG_DWORD, nullptr, &value, &bytesRead),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 640u);

  EXPECT_TRUE(app.WriteProfileString(L"Paths", L"Last", nullptr));  // deletes the entry
  EXPECT_EQ(app.GetProfileString(L"Paths", L"Last", L"gone"), CString(L"gone"));
  EXPECT_TRUE(app.WriteProfileString(L"Paths", nullptr, nullptr));  // deletes the section
  // The returned key is open and belongs to the caller, hence the RegCloseKey below.
  HKEY appKey = app.GetAppRegistryKey();
  ASSERT_NE(appKey, nullptr);
  HKEY section = nullptr;
  EXPECT_EQ(RegOpenKeyExW(appKey, L"Paths", 0, KEY_READ, &section), ERROR_FILE_NOT_FOUND);
  RegCloseKey(appKey);
}

// ---- a frame window routing commands to the application ----

constexpr UINT kAppCommand = 0xE140;  // the framework's "about" command number
constexpr UINT kFrameCommand = 3001;

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(L"SonveraFrameTest") {}

 protected:
  afx_msg void OnAppCommand() { Event("App::OnAppCommand"); }
  // Mapped to the same id as the frame's handler, so its event would appear if the application
  // were asked before the frame.
  afx_msg void OnFrameCommand() { Event("App::OnFrameCommand (should not run)"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TestApp, CWinApp)
  ON_COMMAND(kAppCommand, OnAppCommand)
  ON_COMMAND(kFrameCommand, OnFrameCommand)
END_MESSAGE_MAP()

int g_framesDeleted = 0;
class TestFrame : public CFrameWnd {
 public:
  // The count lets the test observe deletion without touching a pointer that may already be
  // dangling.
  ~TestFrame() override { ++g_framesDeleted; }

 protected:
  afx_msg void OnFrameCommand() { Event("Frame::OnFrameCommand"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TestFrame, CFrameWnd)
  ON_COMMAND(kFrameCommand, OnFrameCommand)
END_MESSAGE_MAP()

TEST_F(MfcThread, FrameRoutesCommandsToTheAppAndDeletesItselfOnClose) {
  TestApp app;
  g_framesDeleted = 0;
  auto* frame = new TestFrame;
  ASSERT_TRUE(frame->Create(nullptr, L"Main"));
  // Saved now because the frame object no longer exists once WM_CLOSE has been handled.
  HWND h = frame->m_hWnd;
  wchar_t cls[64] = {};
  GetClassNameW(h, cls, 64);
  EXPECT_STREQ(cls, AFX_WNDFRAMEORVIEW_CLASS);
  EXPECT_TRUE(frame->GetExStyle() & WS_EX_CLIENTEDGE);
  EXPECT_TRUE((frame->GetStyle() & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW);
  struct Case {
    UINT id;
    std::vector<std::string> events;
    LRESULT result;
  };
  // The result is 1 when some map handles the command and 0 when none does: 3001 stops at the
  // frame, 0xE140 falls through to the application, 4242 matches neither.
  for (const Case& c : {Case{kFrameCommand, {"Frame::OnFrameCommand"}, 1}, Case{kAppCommand, {"App::OnAppCommand"}, 1},
                        Case{4242, {}, 0}}) {
    SetUp();
    EXPECT_EQ(frame->SendMessage(WM_COMMAND, c.id, 0), c.result) << c.id;
    EXPECT_EQ(Events(), c.events) << c.id;
  }
  frame->SendMessage(WM_CLOSE);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(g_framesDeleted, 1);

  auto* withMenu = new TestFrame;
  EXPECT_FALSE(withMenu->Create(nullptr, L"Menu", WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, nullptr, L"IDR_MAIN"));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_EQ(g_framesDeleted, 2);  // deleted as after a failed creation
}

}  // namespace
