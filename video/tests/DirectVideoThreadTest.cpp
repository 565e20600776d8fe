// The direct-video thread: requests of another thread run as tasks on
// "GUIDirectVideoThread", whose dialog owns the video and covers the target
// window; the defaults without a main window; input handed on to the
// target; a new thread after the closing notification.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/com/ComApi.h"
#include "platform/dshow/DShow.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/Windows.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/user/WinUser.h"
#include "video/direct/DirectVideoThread.h"

namespace {

using sonvera::testing::RunTool;

const int g_headless = setenv("SONVERA_HEADLESS", "1", 1);
const int g_audio = setenv("SONVERA_AUDIO", "null", 1);

std::string Root() { return sonvera::testing::TestRoot() + "/direct-video-thread-" + std::to_string(getpid()); }
std::wstring Win(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

std::atomic<HWND> g_main{nullptr};
HWND MainWindow() { return g_main.load(); }
HWND NoWindow() { return nullptr; }

// A parent lookup that hangs (at most 30 s) until the test lets it go: the
// video thread's start hangs with it.
HANDLE g_release = nullptr;
HWND HangingWindow() {
  WaitForSingleObject(g_release, 30000);
  return g_main.load();
}

// The messages a target window got, in order (its own thread only).
std::vector<MSG>* g_received = nullptr;
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_received != nullptr && (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_LBUTTONDOWN))
    g_received->push_back(MSG{hwnd, message, wParam, lParam, 0, {}});
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND MakeWindow(const wchar_t* name, int width, int height, HWND parent) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = L"DirectVideoThreadTestWindow";
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  RegisterClassW(&wc);
  return CreateWindowExW(0, L"DirectVideoThreadTestWindow", name,
                         parent != nullptr ? WS_CHILD | WS_VISIBLE : WS_POPUP | WS_VISIBLE, parent ? 10 : 0,
                         parent ? 10 : 0, width, height, parent, nullptr, nullptr, nullptr);
}

void PumpOnce() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Runs `work` on a thread of its own while this (the windows') thread keeps
// its messages flowing, as the program's GUI thread does.
void OnOtherThread(const std::function<void()>& work) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    work();
    done = true;
  });
  while (!done) {
    PumpOnce();
    Sleep(2);
  }
  worker.join();
  PumpOnce();
}

void PumpFor(int ms) {
  const DWORD until = GetTickCount() + DWORD(ms);
  while (GetTickCount() < until) {
    PumpOnce();
    Sleep(5);
  }
}

std::string ThreadName(DWORD threadId) {
  // The window layer's thread ids are the kernel's.
  std::ifstream comm("/proc/self/task/" + std::to_string(threadId) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

void EndThread() {
  if (CDirectVideoThread* thread = CDirectVideoThread::PeekInstance()) thread->OnApplicationClosing();
}

class DirectVideoThread : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sonvera::dshow::RegisterFilterGraph();
    CoInitialize(nullptr);
    std::filesystem::create_directories(Root());
    s_clip = new std::string(Root() + "/red.avi");
    // Two seconds of a red picture with a tone.
    const auto r = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=64x48:r=10:d=2", "-f",
                            "lavfi", "-i", "sine=frequency=440:duration=2", "-c:v", "mpeg4", "-q:v", "1", "-c:a",
                            "pcm_s16le", "-shortest", *s_clip});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  static void TearDownTestSuite() {
    delete s_clip;
    s_clip = nullptr;
  }
  void SetUp() override {
    main_ = MakeWindow(L"main", 400, 300, nullptr);
    ASSERT_NE(main_, nullptr);
    g_main = main_;
    SetDirectVideoParentSource(&MainWindow);
  }
  void TearDown() override {
    EndThread();
    SetDirectVideoParentSource(nullptr);
    g_main = nullptr;
    DestroyWindow(main_);
    PumpOnce();
  }
  static std::string* s_clip;
  HWND main_ = nullptr;
};
std::string* DirectVideoThread::s_clip = nullptr;

}  // namespace

TEST_F(DirectVideoThread, RequestsOfAnotherThreadRunOnTheVideoThreadIntoTheTarget) {
  // A 16:9 target inside the main window.
  HWND target = MakeWindow(L"target", 160, 90, main_);
  ASSERT_NE(target, nullptr);
  const DWORD self = GetCurrentThreadId();
  DWORD caller = 0;
  HRESULT opened = E_FAIL;
  std::wstring path;
  int samples = 0, started = 0, stopped = 0, borders = 0;
  HWND before = reinterpret_cast<HWND>(1), after = nullptr;
  SDirectVideoStreamInfo info;
  RECT client{}, picture{};
  std::unique_ptr<CThreadSyncDirectVideo> video;
  OnOtherThread([&] {
    caller = GetCurrentThreadId();
    video = std::make_unique<CThreadSyncDirectVideo>();
    before = video->GetHwnd();
    opened = video->InitVideoStream(Win(*s_clip));
    path = video->GetVideofilePath();
    samples = video->GetFileLenInSamples();
    video->GetStreamInfo(&info);
    video->SetHwnd(target);
    after = video->GetHwnd();
    borders = video->GetUnusedBorders(&client, &picture);
    started = video->Start();
  });
  EXPECT_EQ(before, nullptr) << "no target before SetHwnd";
  EXPECT_EQ(opened, S_OK);
  EXPECT_EQ(path, Win(*s_clip));
  EXPECT_NEAR(samples, 2 * 44100, 44100 * 0.02);
  EXPECT_EQ(info.width, 64);
  EXPECT_EQ(info.height, 48);
  EXPECT_EQ(after, target);
  // The dialog covers the target's client area; the picture is letterboxed in it.
  EXPECT_EQ(borders, 1);
  EXPECT_EQ(client.right, 160);
  EXPECT_EQ(client.bottom, 90);
  EXPECT_EQ(picture.left, 20);
  EXPECT_EQ(picture.right, 140);
  EXPECT_EQ(started, 1);

  // The dialog lives on the thread of its own name.
  CDirectVideoThread* thread = CDirectVideoThread::PeekInstance();
  ASSERT_NE(thread, nullptr);
  HWND dialog = thread->GetDialog().GetSafeHwnd();
  ASSERT_NE(dialog, nullptr);
  const DWORD owner = GetWindowThreadProcessId(dialog, nullptr);
  EXPECT_NE(owner, self);
  EXPECT_NE(owner, caller);
  EXPECT_EQ(ThreadName(owner).rfind("GUIDirectVideo", 0), 0u) << ThreadName(owner);
  EXPECT_EQ(GetParent(dialog), target);
  EXPECT_TRUE(IsWindowVisible(dialog));
  RECT place{};
  GetWindowRect(dialog, &place);
  RECT targetPlace{};
  GetWindowRect(target, &targetPlace);
  EXPECT_EQ(place.left, targetPlace.left);
  EXPECT_EQ(place.top, targetPlace.top);
  EXPECT_EQ(place.right - place.left, 160);

  // The picture plays in the target: red in the middle, black bands.
  PumpFor(400);
  const COLORREF middle = sonvera::gdi::testing::ClientPixel(target, 80, 45);
  EXPECT_GT(GetRValue(middle), 200);
  EXPECT_LT(GetGValue(middle), 60);
  EXPECT_EQ(sonvera::gdi::testing::ClientPixel(target, 5, 45), RGB(0, 0, 0));
  EXPECT_EQ(sonvera::gdi::testing::ClientPixel(target, 155, 45), RGB(0, 0, 0));

  double percent = 0.0;
  int notInUse = -1, invalidated = -1;
  HWND detached = reinterpret_cast<HWND>(1);
  OnOtherThread([&] {
    percent = video->GetCurrentPositionInPercent();
    notInUse = video->IsNotInUse();
    invalidated = video->InvalidateDirect();
    stopped = video->Stop();
    video->SetHwnd(nullptr);
    detached = video->GetHwnd();
  });
  EXPECT_GT(percent, 5.0);
  EXPECT_LT(percent, 100.0);
  EXPECT_EQ(notInUse, 0);
  EXPECT_EQ(invalidated, 0);
  EXPECT_EQ(stopped, 1);
  // A null target hides the dialog and takes it out of the target.
  EXPECT_EQ(detached, nullptr);
  EXPECT_FALSE(IsWindowVisible(dialog));
  EXPECT_NE(GetParent(dialog), target);
  // The holder's end releases the stream: the path is gone.
  OnOtherThread([&] { video.reset(); });
  std::wstring left = L"x";
  OnOtherThread([&] { left = CThreadSyncDirectVideo().GetVideofilePath(); });
  EXPECT_TRUE(left.empty());
  DestroyWindow(target);
}

TEST_F(DirectVideoThread, WithoutAMainWindowEveryCallGivesItsDefault) {
  SetDirectVideoParentSource(&NoWindow);
  HRESULT opened = S_OK, info = S_OK;
  std::wstring path = L"x";
  int started = -1, samples = -1, positioned = -1, fast = -1;
  double percent = -1;
  HWND window = reinterpret_cast<HWND>(1);
  OnOtherThread([&] {
    CThreadSyncDirectVideo video;
    opened = video.InitVideoStream(Win(*s_clip));
    SDirectVideoStreamInfo record;
    info = video.GetStreamInfo(&record);
    path = video.GetVideofilePath();
    started = video.Start();
    samples = video.GetFileLenInSamples();
    positioned = video.SetPosition(100);
    fast = video.SetFastPlay(1);
    percent = video.GetCurrentPositionInPercent();
    window = video.GetHwnd();
  });
  EXPECT_EQ(opened, E_FAIL);
  EXPECT_EQ(info, E_FAIL);
  EXPECT_TRUE(path.empty());
  EXPECT_EQ(started, 0);
  EXPECT_EQ(samples, 0);
  EXPECT_EQ(positioned, 0);
  EXPECT_EQ(fast, 0);
  EXPECT_EQ(percent, 0.0);
  EXPECT_EQ(window, nullptr);
  ASSERT_NE(CDirectVideoThread::PeekInstance(), nullptr);
  EXPECT_EQ(CDirectVideoThread::PeekInstance()->GetDialog().GetSafeHwnd(), nullptr);
  // A main window later: the next call makes the dialog on demand.
  SetDirectVideoParentSource(&MainWindow);
  HRESULT later = E_FAIL;
  OnOtherThread([&] { later = CThreadSyncDirectVideo().InitVideoStream(Win(*s_clip)); });
  EXPECT_EQ(later, S_OK);
}

TEST_F(DirectVideoThread, ACallerWaitsForAThreadThatDoesNotGetReadyOnlyABoundedTime) {
  g_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetDirectVideoParentSource(&HangingWindow);
  HRESULT opened = S_OK;
  DWORD took = 0;
  DWORD made = 0;
  OnOtherThread([&] {
    DWORD start = GetTickCount();
    CThreadSyncDirectVideo video;  // the thread's start: one bounded wait
    made = GetTickCount() - start;
    start = GetTickCount();
    opened = video.InitVideoStream(Win(*s_clip));  // the dialog on demand: another
    took = GetTickCount() - start;
    SetEvent(g_release);
  });
  EXPECT_EQ(opened, E_FAIL) << "no dialog, no video";
  for (const DWORD waited : {made, took}) {
    EXPECT_GE(waited, CDirectVideoThread::kReadyWaitMs);
    EXPECT_LT(waited, CDirectVideoThread::kReadyWaitMs + 3000);
  }
  // Once the start goes on, the thread serves calls again.
  SetDirectVideoParentSource(&MainWindow);
  HRESULT later = E_FAIL;
  OnOtherThread([&] { later = CThreadSyncDirectVideo().InitVideoStream(Win(*s_clip)); });
  EXPECT_EQ(later, S_OK);
  CloseHandle(g_release);
  g_release = nullptr;
}

TEST_F(DirectVideoThread, InputOnTheDialogReachesTheTarget) {
  HWND target = MakeWindow(L"target", 160, 90, main_);
  std::vector<MSG> received;
  g_received = &received;
  OnOtherThread([&] { CThreadSyncDirectVideo().SetHwnd(target); });
  HWND dialog = CDirectVideoThread::PeekInstance()->GetDialog().GetSafeHwnd();
  ASSERT_NE(dialog, nullptr);
  // A key released there without its press: a press with repeat 1 first.
  PostMessageW(dialog, WM_KEYUP, 'A', 0xC0000001);
  // A press and its release: as they came.
  PostMessageW(dialog, WM_KEYDOWN, 'B', 0x00000003);
  PostMessageW(dialog, WM_KEYUP, 'B', 0xC0000001);
  // A click at the dialog's (30, 40): the target's own point (the dialog
  // covers its client area from its corner).
  PostMessageW(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
  PumpFor(300);
  g_received = nullptr;
  ASSERT_EQ(received.size(), 5u);
  EXPECT_EQ(received[0].message, UINT(WM_KEYDOWN));
  EXPECT_EQ(received[0].wParam, WPARAM('A'));
  EXPECT_EQ(received[0].lParam, 1);
  EXPECT_EQ(received[1].message, UINT(WM_KEYUP));
  EXPECT_EQ(received[1].wParam, WPARAM('A'));
  EXPECT_EQ(received[2].message, UINT(WM_KEYDOWN));
  EXPECT_EQ(received[2].lParam, 3);
  EXPECT_EQ(received[3].message, UINT(WM_KEYUP));
  EXPECT_EQ(received[3].wParam, WPARAM('B'));
  EXPECT_EQ(received[4].message, UINT(WM_LBUTTONDOWN));
  EXPECT_EQ(received[4].lParam, MAKELPARAM(30, 40));
  for (const MSG& m : received) EXPECT_EQ(m.hwnd, target);
  DestroyWindow(target);
}

TEST_F(DirectVideoThread, TheClosingNotificationEndsTheThreadAndANewCallMakesANewOne) {
  DWORD first = 0, second = 0;
  OnOtherThread([&] { CThreadSyncDirectVideo().GetHwnd(); });
  ASSERT_NE(CDirectVideoThread::PeekInstance(), nullptr);
  first = CDirectVideoThread::PeekInstance()->GetThreadId();
  ShowDirectVideoWindow(true);
  EndThread();
  EXPECT_EQ(CDirectVideoThread::PeekInstance(), nullptr);
  // The thread's handle is signalled as its function returns; the kernel
  // takes the thread out of /proc a moment later.
  const DWORD until = GetTickCount() + 2000;
  while (!ThreadName(first).empty() && GetTickCount() < until) Sleep(5);
  EXPECT_TRUE(ThreadName(first).empty()) << "the thread ended";
  // Showing or hiding never makes the thread.
  ShowDirectVideoWindow(true);
  EXPECT_EQ(CDirectVideoThread::PeekInstance(), nullptr);
  OnOtherThread([&] { CThreadSyncDirectVideo().GetHwnd(); });
  ASSERT_NE(CDirectVideoThread::PeekInstance(), nullptr);
  second = CDirectVideoThread::PeekInstance()->GetThreadId();
  EXPECT_NE(first, second);
}

TEST(DirectVideoTasks, TheEventIsSetWhenTheGuardEnds) {
  CTaskStart task;
  EXPECT_EQ(WaitForSingleObject(task.m_event.m_hObject, 0), DWORD(WAIT_TIMEOUT));
  { CStackReleaseEvent release(task.m_event); }
  EXPECT_EQ(WaitForSingleObject(task.m_event.m_hObject, 0), DWORD(WAIT_OBJECT_0));
  // Auto-reset: the one waiter took it.
  EXPECT_EQ(WaitForSingleObject(task.m_event.m_hObject, 0), DWORD(WAIT_TIMEOUT));
  // Names and defaults.
  struct Case {
    std::unique_ptr<CTask> task;
    const wchar_t* name;
    intptr_t result;
  };
  std::vector<Case> cases;
  cases.push_back({std::make_unique<CTaskInitVideoStream>(L"x"), L"InitVideoStream", E_FAIL});
  cases.push_back({std::make_unique<CTaskReleaseVideoStream>(), L"ReleaseVideoStream", E_FAIL});
  cases.push_back({std::make_unique<CTaskGetStreamInfo>(nullptr), L"GetStreamInfo", E_FAIL});
  cases.push_back({std::make_unique<CTaskSetHWnd>(nullptr), L"SetHwnd", 0});
  cases.push_back({std::make_unique<CTaskGetHWnd>(), L"GetHwnd", 0});
  cases.push_back({std::make_unique<CTaskSetPositions>(1, 2), L"SetPositions", 0});
  cases.push_back({std::make_unique<CTaskGetUnusedBorders>(nullptr, nullptr), L"GetUnusedBorders", 0});
  for (Case& c : cases) {
    EXPECT_STREQ(c.task->Name(), c.name);
    EXPECT_EQ(c.task->m_result, c.result) << std::wstring(c.name).size();
    // No video object: the result stays the default.
    CDirectVideo* none = nullptr;
    c.task->Execute(&none);
    EXPECT_EQ(c.task->m_result, c.result);
  }
}
