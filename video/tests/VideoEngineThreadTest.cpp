// The engine thread's protocol, driven as the application drives it: made
// through the program's thread class with its ready event, finished with
// 1347, paused and resumed with 1042/1043, ended with WM_QUIT.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "foundation/OVThread.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Window.h"
#include "video/PackedPicture.h"
#include "video/PixelRoutines.h"
#include "video/VideoComposition.h"
#include "video/VideoEngine.h"
#include "video/VideoEngineHost.h"
#include "video/VideoTargets.h"

namespace {

using namespace std::chrono_literals;

class CFakeHost : public IVideoEngineHost {
 public:
  int GetProfileInt(const wchar_t*, const wchar_t*, int def) override { return def; }
  void WriteProfileInt(const wchar_t*, const wchar_t*, int) override {}
  int GetFixedRatioMode() override { return storedRatio; }
  void SetFixedRatioMode(int mode) override { storedRatio = mode; }
  void SetEngine(CVideoEngine* engine) override { appEngine = engine; }
  HWND GetMainWindow() override { return mainWindow; }
  int IsPlaybackHeld() override { return held.load(); }
  int HasActivePlaySlot() override { return 1; }
  int AlwaysShowVisualizer() override { return 1; }
  IVideoArrangement* GetDeckArrangement(int deck) override { return deck == 0 ? arrangement.load() : nullptr; }

  std::atomic<int> storedRatio{0};
  std::atomic<CVideoEngine*> appEngine{nullptr};
  HWND mainWindow = reinterpret_cast<HWND>(static_cast<intptr_t>(0x1234));
  std::atomic<int> held{0};
  std::atomic<IVideoArrangement*> arrangement{nullptr};
};

// A window showing video: counts its frames; the first can be made slow.
class CCountingTarget : public CVideoTarget {
 public:
  int IsActive() override { return 1; }
  int GetPriority() override { return 0; }
  int RenderFrame(CVideoEngine*) override {
    const auto now = std::chrono::steady_clock::now();
    {
      std::lock_guard<std::mutex> hold(lock);
      times.push_back(now);
    }
    if (slowFirst.exchange(false)) std::this_thread::sleep_for(700ms);
    return 1;
  }
  size_t Count() {
    std::lock_guard<std::mutex> hold(lock);
    return times.size();
  }
  std::vector<std::chrono::steady_clock::time_point> Times() {
    std::lock_guard<std::mutex> hold(lock);
    return times;
  }

  std::atomic<bool> slowFirst{false};
  std::mutex lock;
  std::vector<std::chrono::steady_clock::time_point> times;
};

class VideoEngineThread : public ::testing::Test {
 protected:
  void SetUp() override { SetVideoEngineHost(&host); }
  void TearDown() override {
    Quit();
    SetVideoEngineHost(nullptr);
  }

  // Starts the thread and waits for its ready event; with `finish` also
  // sends 1347 and waits for its event.
  void Start(bool finish = true) {
    HANDLE ready = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    thread = COVJorvoThread::Create(&VideoEngineThreadProc, ready, L"VideoEngine", -1);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
    CloseHandle(ready);
    ASSERT_NE(GetVideoEngine(), nullptr);
    ASSERT_NE(GetVideoEngineThreadId(), 0u);
    if (!finish) return;
    HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_TRUE(PostThreadMessageW(GetVideoEngineThreadId(), kMsgVideoFinishStartup, reinterpret_cast<WPARAM>(done), 0));
    ASSERT_EQ(WaitForSingleObject(done, 20000), WAIT_OBJECT_0);
    CloseHandle(done);
  }
  void Quit() {
    if (thread == nullptr) return;
    PostThreadMessageW(GetVideoEngineThreadId(), WM_QUIT, 0, 0);
    SetVideoEngineStop();
    EXPECT_EQ(WaitForSingleObject(*thread, 10000), WAIT_OBJECT_0);
    delete thread;
    thread = nullptr;
  }
  void Post(UINT message) { ASSERT_TRUE(PostThreadMessageW(GetVideoEngineThreadId(), message, 0, 0)); }

  CFakeHost host;
  COVJorvoThread* thread = nullptr;
};

TEST_F(VideoEngineThread, RendersAboutThirtyFramesASecondWhileRunning) {
  CCountingTarget target;
  Start();
  std::this_thread::sleep_for(1000ms);
  const size_t frames = target.Count();
  // 33 ms ticks: about 30 a second; a loaded machine may lose some.
  EXPECT_GE(frames, 15u);
  EXPECT_LE(frames, 33u);
  EXPECT_EQ(host.appEngine.load(), GetVideoEngine()) << "the application's copy of the engine pointer";
}

TEST_F(VideoEngineThread, NothingRendersBeforeTheStartUpIsFinished) {
  CCountingTarget target;
  Start(false);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(target.Count(), 0u);
}

TEST_F(VideoEngineThread, SuspendingSkipsFramesWhileTheTimerRuns) {
  CCountingTarget target;
  Start();
  std::this_thread::sleep_for(200ms);
  ASSERT_GT(target.Count(), 0u);
  EXPECT_EQ(GetVideoEngine()->SetSuspended(0), 1);
  std::this_thread::sleep_for(70ms);  // a frame under way ends
  const size_t suspendedAt = target.Count();
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(target.Count(), suspendedAt);
  EXPECT_EQ(GetVideoEngine()->SetSuspended(1), 0);
  std::this_thread::sleep_for(300ms);
  EXPECT_GT(target.Count(), suspendedAt + 3);
}

TEST_F(VideoEngineThread, TheHoldFlagOfThePlayEngineKeepsTheVideoStill) {
  CCountingTarget target;
  host.held = 1;
  Start();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(target.Count(), 0u);
  host.held = 0;
  std::this_thread::sleep_for(300ms);
  EXPECT_GT(target.Count(), 0u);
}

TEST_F(VideoEngineThread, PauseRendersNothingAndResumeRendersAtOnce) {
  CCountingTarget target;
  Start();
  std::this_thread::sleep_for(150ms);
  Post(kMsgVideoPause);
  std::this_thread::sleep_for(70ms);
  const size_t pausedAt = target.Count();
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(target.Count(), pausedAt) << "ticks during the pause render nothing";
  // A tick came during the pause: the resume renders without waiting for
  // the next one.
  const auto resumed = std::chrono::steady_clock::now();
  Post(kMsgVideoResume);
  std::this_thread::sleep_for(150ms);
  const auto times = target.Times();
  ASSERT_GT(times.size(), pausedAt);
  EXPECT_LT(times[pausedAt] - resumed, 25ms);
}

TEST_F(VideoEngineThread, TicksThatPiledUpDuringASlowFrameMakeOneFrame) {
  CCountingTarget target;
  target.slowFirst = true;
  Start();
  std::this_thread::sleep_for(1000ms);
  const auto times = target.Times();
  ASSERT_GE(times.size(), 3u);
  // About 20 ticks waited while the first frame took 700 ms; after it the
  // frames keep their pace instead of running the backlog off.
  const auto slowEnd = times[0] + 700ms;
  size_t soon = 0;
  for (const auto& t : times)
    if (t > slowEnd && t < slowEnd + 60ms) ++soon;
  EXPECT_LE(soon, 3u);
  EXPECT_LE(times.size(), 15u);
}

TEST_F(VideoEngineThread, QuitBeforeTheStartUpEndsCleanlyAndKeepsTheStoredRatio) {
  host.storedRatio = 6;
  Start(false);
  Quit();
  EXPECT_EQ(GetVideoEngine(), nullptr);
  EXPECT_EQ(host.appEngine.load(), nullptr);
  EXPECT_EQ(GetVideoEngineThreadId(), 0u);
  EXPECT_EQ(host.storedRatio.load(), 6);
}

TEST_F(VideoEngineThread, TheRatioChosenDuringTheRunIsHandedBackAtTheEnd) {
  host.storedRatio = 0;
  Start();
  EXPECT_EQ(GetVideoEngine()->GetFixedRatioMode(), 0) << "taken from the application";
  GetVideoEngine()->SetFixedRatioMode(4);
  Quit();
  EXPECT_EQ(host.storedRatio.load(), 4);
}

// The main window finishes the start-up once per run; a window made again
// (a new GUI mode) must not wait out the time-out for an answer the thread
// no longer gives.
TEST_F(VideoEngineThread, TheStartUpIsFinishedOncePerThread) {
  CCountingTarget target;
  Start(false);
  EXPECT_EQ(FinishVideoEngineStartup(20000), 1);
  const auto again = std::chrono::steady_clock::now();
  EXPECT_EQ(FinishVideoEngineStartup(3000), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - again, 500ms);
  std::this_thread::sleep_for(200ms);
  EXPECT_GT(target.Count(), 0u) << "the finished start-up renders";
}

TEST_F(VideoEngineThread, TheThreadCarriesItsName) {
  Start();
  bool found = false;
  const std::string path = "/proc/self/task/" + std::to_string(GetVideoEngineThreadId()) + "/comm";
  std::ifstream comm(path);
  std::string name;
  std::getline(comm, name);
  found = name == "VideoEngine";
  EXPECT_TRUE(found) << path << ": " << name;
}

}  // namespace

namespace {

// A deck that does not play, with one free-running AVI slot at 25 frames a
// second whose picture n is grey level n.
class CGreyDeck : public IVideoArrangement {
 public:
  CGreyDeck() {
    slot.flags1 = kVideoSlotAviFile;
    slot.flags2 = kVideoSlotActive;
    slot.framesPerSecond = 25;
    slot.lastFrame = 200;
    slot.loopEnd = 200;
    slot.lastAudioPosition = 1;
    CreatePackedPicture(&picture, 16, 8, 24);
  }
  ~CGreyDeck() override { ReleasePackedPicture(picture); }
  int GetSlotKind(int n) override { return n == 0 ? kVideoKind : 0; }
  int GetSlotUsed(int n) override { return n == 0 ? 1 : 0; }
  SVideoSlot* GetVideoSlot(int n) override { return n == 0 ? &slot : nullptr; }
  int64_t GetPlayPositionSamples() override { return 0; }
  int GetPlayState() override { return 0; }
  std::wstring GetFilePath() override { return L"C:\\grey.arr"; }
  const BITMAPINFOHEADER* GetAviFrame(const SVideoSlot*, int index) override {
    std::memset(PackedPicturePixels(picture), index, static_cast<size_t>(Row24(16)) * 8);
    return picture;
  }
  SVideoSlot slot;
  BITMAPINFOHEADER* picture = nullptr;
};

std::atomic<DWORD> g_fakeNow{5000};
DWORD FakeNow() { return g_fakeNow.load(); }

// A window that composes the engine's frames into its own buffers; every
// frame comes 40 ms after the last on the engine's clock, whatever the
// timer really does. It keeps the grey level each frame showed.
class CComposingTarget : public CVideoTarget {
 public:
  CComposingTarget() {
    CreatePackedPicture(&a, 16, 8, 24);
    CreatePackedPicture(&b, 16, 8, 24);
  }
  ~CComposingTarget() override {
    ReleasePackedPicture(a);
    ReleasePackedPicture(b);
  }
  int IsActive() override { return 1; }
  int GetPriority() override { return 0; }
  int RenderFrame(CVideoEngine* engine) override {
    g_fakeNow.fetch_add(40);
    SVideoFrameRequest request;
    request.width = 16;
    request.height = 8;
    request.bufferA = a;
    request.bufferB = b;
    const int made = engine->ComposeFrame(&request);
    if (made != 0 && request.result != nullptr) {
      std::lock_guard<std::mutex> hold(lock);
      shown.push_back(PackedPicturePixels(request.result)[0]);
    }
    return made;
  }
  std::vector<int> Shown() {
    std::lock_guard<std::mutex> hold(lock);
    return shown;
  }
  BITMAPINFOHEADER* a = nullptr;
  BITMAPINFOHEADER* b = nullptr;
  std::mutex lock;
  std::vector<int> shown;
};

}  // namespace

TEST_F(VideoEngineThread, FramesOnTheEngineThreadStepTheVideoByTheEnginesClock) {
  SetVideoEngineClock(&FakeNow);
  CGreyDeck deck;
  host.arrangement = &deck;
  CComposingTarget target;
  Start();
  std::this_thread::sleep_for(600ms);
  Quit();
  host.arrangement = nullptr;
  SetVideoEngineClock(nullptr);
  const std::vector<int> shown = target.Shown();
  ASSERT_GE(shown.size(), 5u);
  // 40 ms at 25 frames a second is one picture per frame: 0, 1, 2, ...
  for (size_t i = 0; i < shown.size(); ++i) ASSERT_EQ(shown[i], static_cast<int>(i)) << "frame " << i;
}
