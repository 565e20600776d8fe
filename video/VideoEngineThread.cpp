// The engine thread "VideoEngine": its message protocol, its frame timer
// and the render step of each frame.

#include <atomic>
#include <mutex>

#include "foundation/PerformanceMeter.h"
#include "foundation/PerformanceProbes.h"
#include "platform/com/ComApi.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/system/Time.h"
#include "platform/win32/user/Messages.h"
#include "video/VideoEngine.h"
#include "video/VideoEngineHost.h"
#include "video/VideoTargets.h"

namespace {

constexpr UINT kFramePeriodMs = 33;
constexpr UINT kTimerResolutionMs = 2;
constexpr int kMostPendingTicks = 100;

std::atomic<CVideoEngine*> g_engine{nullptr};
// Guards the recorded thread id while the thread starts and ends.
std::mutex g_threadLock;
DWORD g_threadId = 0;
std::atomic<int> g_stop{0};
// Set once the thread has handled 1347.
std::atomic<int> g_startupFinished{0};
// Guards the pending-tick counter only; never held with another lock.
std::mutex g_timerLock;
int g_pendingTicks = 0;

void ZeroPendingTicks() {
  std::lock_guard<std::mutex> hold(g_timerLock);
  g_pendingTicks = 0;
}

// One frame: nothing while the play engine holds the output still, while
// suspended, without a main window or when no target shows video.
void RenderStep(CVideoEngine* engine) {
  IVideoEngineHost* host = GetVideoEngineHost();
  if (host == nullptr || host->IsPlaybackHeld() != 0 || engine->IsSuspended() != 0) return;
  CVideoTargetManager* targets = CVideoTargetManager::GetInstance();
  if (host->GetMainWindow() == nullptr || targets == nullptr) return;
  if (targets->HasActiveTarget() == 0) {
    // The picture store's commit of undestroyed photo edits comes with the
    // slide show.
    return;
  }
  // Without a playing slot (and without the option to show the visualizer
  // always) there is nothing to compose; the targets keep what they show.
  if (host->HasActivePlaySlot() != 0 || host->AlwaysShowVisualizer() != 0) targets->Render(engine);
}

}  // namespace

CVideoEngine* GetVideoEngine() { return g_engine.load(); }

DWORD GetVideoEngineThreadId() {
  std::lock_guard<std::mutex> hold(g_threadLock);
  return g_threadId;
}

void SetVideoEngineStop() { g_stop.store(1); }

int FinishVideoEngineStartup(DWORD waitMs) {
  if (g_startupFinished.load() != 0) return 1;
  const DWORD thread = GetVideoEngineThreadId();
  if (thread == 0) return 0;
  HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (done == nullptr) return 0;
  int finished = 0;
  if (PostThreadMessageW(thread, kMsgVideoFinishStartup, reinterpret_cast<WPARAM>(done), 0))
    finished = WaitForSingleObject(done, waitMs) == WAIT_OBJECT_0 ? 1 : 0;
  // A thread that is late sets an event nobody waits for any more; it stays
  // open so that it never sets someone else's handle.
  if (finished != 0) CloseHandle(done);
  return finished;
}

void CALLBACK VideoEngineTimerProc(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  std::lock_guard<std::mutex> hold(g_timerLock);
  if (g_pendingTicks >= kMostPendingTicks) return;
  ++g_pendingTicks;
  PostThreadMessageW(static_cast<DWORD>(user), WM_TIMER, 0, 0);
}

UINT VideoEngineThreadProc(LPVOID readyEvent) {
  auto* engine = new CVideoEngine();
  g_engine.store(engine);
  IVideoEngineHost* host = GetVideoEngineHost();
  if (host != nullptr) {
    host->SetEngine(engine);
    engine->SetFixedRatioMode(host->GetFixedRatioMode());
  }
  const HRESULT com = CoInitialize(nullptr);
  g_startupFinished.store(0);

  {
    std::lock_guard<std::mutex> hold(g_threadLock);
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    g_threadId = GetCurrentThreadId();
  }
  ZeroPendingTicks();
  const MMRESULT timer = timeSetEvent(kFramePeriodMs, kTimerResolutionMs, &VideoEngineTimerProc,
                                      static_cast<DWORD_PTR>(GetCurrentThreadId()), TIME_PERIODIC);
  if (readyEvent != nullptr) SetEvent(static_cast<HANDLE>(readyEvent));
  g_stop.store(1);

  // Start-up: wait for the content loader's 1347 (or the end).
  HANDLE startupDone = nullptr;
  MSG msg;
  for (;;) {
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
    if (msg.message == WM_TIMER) {
      ZeroPendingTicks();
      continue;
    }
    if (msg.message == kMsgVideoFinishStartup) {
      g_stop.store(0);
      startupDone = reinterpret_cast<HANDLE>(msg.wParam);
      break;
    }
  }
  // The effect catalogue comes with the engine's host; the interactive
  // visuals and the first visual are made here, before the first frame.
  if (startupDone != nullptr) {
    engine->CreateInteractiveVisuals();
    g_startupFinished.store(1);
    SetEvent(startupDone);
  }

  CPerformanceMeter stopwatch(new CStatFix(25));
  bool renderPending = false;
  bool paused = false;
  while (g_stop.load() == 0) {
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
      g_stop.store(1);
      break;
    }
    bool handle = true;
    switch (msg.message) {
      case WM_TIMER:
        ZeroPendingTicks();
        renderPending = true;
        break;
      case kMsgVideoPause:
        paused = true;
        ZeroPendingTicks();
        handle = false;
        break;
      case kMsgVideoResume:
        paused = false;
        break;
      default:
        break;
    }
    if (!handle) continue;
    PerformanceProbe(ePerf_VideoEngine_VideoCalc).Start();
    if (!paused && renderPending) {
      // Ticks that piled up while the last frame took long make one frame.
      MSG queued;
      while (PeekMessageW(&queued, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
      }
      stopwatch.Start();
      RenderStep(engine);
      stopwatch.Stop();
      renderPending = false;
    }
    ZeroPendingTicks();
    PerformanceProbe(ePerf_VideoEngine_VideoCalc).Stop();
  }

  if (timer != 0) timeKillEvent(timer);
  if (host != nullptr) host->SetFixedRatioMode(engine->GetFixedRatioMode());
  {
    std::lock_guard<std::mutex> hold(g_threadLock);
    g_threadId = 0;
  }
  g_engine.store(nullptr);
  if (host != nullptr) host->SetEngine(nullptr);
  delete engine;
  if (SUCCEEDED(com)) CoUninitialize();
  return 0;
}
