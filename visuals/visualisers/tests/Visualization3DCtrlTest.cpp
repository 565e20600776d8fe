// The base 3D control on the headless window layer with a GUI call
// manager: load, render, stop and destroy with no thread left behind; a
// missing library; the hardware warning refused and accepted; a device that
// is lost and one that is reset; the scene drawn through Mesa into the
// window, checked by its pixels.

#include "visuals/visualisers/Visualization3DCtrl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "appgui/OvAPCManagerGUIThread.h"
#include "config/SettingsPanorama.h"
#include "foundation/OVThread.h"
#include "foundation/ThreadSynchronizer.h"
#include "platform/opengl/Renderer.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/user/WinUser.h"

namespace {

// This runs while globals are initialised, before main and so before a test can create a window.
// The last argument 0 keeps a value already set in the environment. The fixture mentions the
// variable only so that it counts as used.
const int g_headless = setenv("SONVERA_HEADLESS", "1", 0);

// Empties the thread's message queue without waiting for more. The null window takes in the
// messages of all this thread's windows, among them the call manager's message window, so calls
// meant for the GUI thread get their turn here. A test that only slept would hold them up.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Pumps the GUI thread until `done` holds or 20 s pass.
bool PumpUntil(const std::function<bool()>& done) {
  // The steady clock keeps the limit right even if the system time is changed during a test.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // A message may have arrived during the last sleep, so the queue is emptied once more before the
  // final verdict.
  Pump();
  return done();
}

// A COLORREF keeps red in its lowest byte. The channels are put back together as 0xRRGGBB so the
// tests can compare with ordinary colour literals: pure red arrives as 0x0000FF and is returned as
// 0xFF0000.
unsigned WindowPixel(HWND w, int x, int y) {
  HDC dc = GetDC(w);
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(w, dc);
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// Counts what the control tells its listeners. The counters are atomic because the calls need not
// come from the thread that reads them. lastRefused starts at -1, so a later 0 proves that a state
// change was really reported. The control is given a bare pointer to it, so a recorder has to be
// declared before its control and thereby outlive it.
struct Recorder : IPanoramaNotify {
  std::atomic<int> started{0}, finished{0}, lastRefused{-1}, reset{0}, lost{0}, stopped{0};
  void OnLoadingStarted() override { ++started; }
  void OnPanoramaStateChanged(int refused) override {
    ++finished;
    lastRefused = refused;
  }
  // Counted as a reset: the reset test waits for this call after it has requested one.
  void OnPanoramaShown(int) override { ++reset; }
  void OnPanoramaReleased() override { ++lost; }
  void OnPanoramaClosed() override { ++stopped; }
};

// A control with one red sprite in front of its camera.
class CTestCtrl : public CVisualization3DCtrl {
 public:
  // The control is its own render source, so the base class calls back into the overrides below
  // for the scene, the camera and the frame hooks.
  CTestCtrl() { SetRenderSource(this); }
  // One frame as the render thread draws it.
  void DrawOnce() { RenderFrame(); }
  // The threads must end first. The render thread calls this class's overrides and draws with the
  // camera and sprites, and once this body has finished the overrides no longer apply. Only then
  // are our references given back.
  ~CTestCtrl() override {
    EndThreads();
    for (I3dModel* m : m_sprites) m->Release();
    if (m_pCamera) m_pCamera->Release();
  }
  // Called for each load and again by RecreateScene. The wrapper's one reference is left to the
  // receiver, while the sprite's stays in m_sprites until the destructor.
  bool CreateScene(I3dBase** scene, ILirumPanoramaScene** renderer) override {
    // Counted before anything can fail, so the number is that of attempts, and 0 means the loading
    // never came this far.
    ++created;
    I3dDevice* device = GetDevice();
    auto* wrapper = new CLMSGScene();
    wrapper->AddRef();
    if (!wrapper->Initialise(device)) {
      wrapper->Release();
      return false;
    }
    // The camera is made once and kept for later scenes. It stands three units in front of the
    // origin, where the sprite lies, so the sprite appears in the middle of the window.
    if (m_pCamera == nullptr) {
      device->CreateCamera(&m_pCamera, 0);
      m_pCamera->SetPosition(0, 0, -3, 0);
    }
    I3dModel* sprite = nullptr;
    device->CreateSpriteModel(&sprite, 1.0f, 1.0f);
    sprite->SetColor(1, 0, 0, 1);
    *scene = sprite;
    *renderer = wrapper;
    // One entry is added per scene; after a RecreateScene the list holds two sprites, and the
    // destructor releases both.
    m_sprites.push_back(sprite);
    return true;
  }
  I3dCamera* GetCamera() override { return m_pCamera; }
  void OnBeforeReinitialize() override { ++resets; }
  // Checks that frames do not overlap. At the third update, updates is 3 and afters must be 2; if
  // the second frame had not ended yet, afters would still be 1 and outOfOrder would go up.
  void OnBeforeRenderFrame() override {
    ++updates;
    if (afters.load() != updates.load() - 1) ++outOfOrder;
  }
  void OnAfterRenderFrame() override { ++afters; }
  // With hardwareSufficient false the real check is not asked at all, so the warning can be
  // brought about on any machine.
  bool CheckHardware() override {
    ++checks;
    return hardwareSufficient ? CVisualization3DCtrl::CheckHardware() : false;
  }
  std::atomic<int> created{0}, resets{0}, checks{0}, updates{0}, afters{0}, outOfOrder{0};
  // A plain bool is enough because the test sets it before StartLoading.
  bool hardwareSufficient = true;

 private:
  I3dCamera* m_pCamera = nullptr;
  std::vector<I3dModel*> m_sprites;  // our references
};

std::atomic<int> g_asked{0};
int g_answer = IDNO;
// Takes the place of the message box and replies with g_answer, which a test sets before it starts
// loading. The checks are EXPECT because the ASSERT forms return without a value and cannot stand
// in a function that returns int.
int Answer(HWND, const wchar_t* text) {
  ++g_asked;
  EXPECT_NE(std::wstring(text).find(L"Soll die Panorama trotzdem gestartet werden?"), std::wstring::npos);
  EXPECT_EQ(GetCurrentThreadId(), GetGuiCallThreadId()) << "the message box is the GUI thread's";
  return g_answer;
}

// Gives each test a GUI call manager, a visible parent window and known settings. The tests drive
// the control from this thread and wait with PumpUntil, since what the control's threads hand over
// is carried out only while messages are pumped.
class Vis3D : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)g_headless;
    // Skipping comes before anything is created. TearDown runs even then, which is why it looks at
    // the pointers before using them.
    if (!sonvera::opengl::QueryRendererFacts().available) GTEST_SKIP() << "no OpenGL through Mesa here";
    calls_ = new COvAPCManagerGUIThread();
    calls_->AddRef();
    ASSERT_TRUE(calls_->CreateMessageWindow());
    SetGuiCallManager(calls_);
    // The control made by Make fills this window exactly, so its middle is pixel (100, 80).
    top_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 160, nullptr, nullptr, nullptr,
                           nullptr);
    ASSERT_NE(top_, nullptr);
    SetForegroundWindow(top_);
    CVisualization3DCtrl::SetHardwareQuestion(&Answer);
    g_asked = 0;
    // Start with no stored verdict. The tests see it become 2 for sufficient, 1 for refused and 3
    // for accepted; a 3 left by an earlier test would make the control skip the check.
    g_regLirumPanorama_HardwareCheck = 0;
    // The thread count is taken before a control exists, so the tests compare with this number
    // instead of expecting a fixed one.
    threadsBefore_ = COVThread::CInstanceList::GetInstance()->GetCount();
  }
  // Library name and question are static and would otherwise carry over into the next test. The
  // queue is emptied while the call manager is still installed; then it is taken out of use before
  // it is shut down and released.
  void TearDown() override {
    CVisualization3DCtrl::SetLibraryNameForTests(nullptr);
    CVisualization3DCtrl::SetHardwareQuestion(nullptr);
    if (top_) DestroyWindow(top_);
    Pump();
    SetGuiCallManager(nullptr);
    if (calls_) {
      calls_->Shutdown();
      calls_->Release();
    }
  }
  // The recorder is registered by address and must live longer than the returned control.
  std::unique_ptr<CTestCtrl> Make(Recorder& recorder) {
    auto ctrl = std::make_unique<CTestCtrl>();
    RECT rc{0, 0, 200, 160};
    EXPECT_TRUE(ctrl->Create(top_, rc, 77));
    ctrl->AddListener(&recorder);
    return ctrl;
  }
  COvAPCManagerGUIThread* calls_ = nullptr;
  HWND top_ = nullptr;
  size_t threadsBefore_ = 0;
};

TEST_F(Vis3D, LoadsRendersStopsAndLeavesNoThreadBehind) {
  Recorder rec;
  {
    auto ctrl = Make(rec);
    EXPECT_EQ(ctrl->GetState(), CVisualization3DCtrl::eIdle);
    ASSERT_TRUE(ctrl->StartLoading());
    EXPECT_EQ(rec.started.load(), 1);
    EXPECT_EQ(ctrl->GetState(), CVisualization3DCtrl::eLoading);
    // The state is polled through the pump; waiting without it would keep back the calls the
    // loading makes to this thread.
    ASSERT_TRUE(PumpUntil([&] { return ctrl->GetState() == CVisualization3DCtrl::eRendering; }));
    EXPECT_EQ(rec.finished.load(), 1);
    EXPECT_EQ(rec.lastRefused.load(), 0);
    EXPECT_TRUE(ctrl->HasRenderThread());
    EXPECT_EQ(g_regLirumPanorama_HardwareCheck, 2) << "sufficient";
    EXPECT_EQ(g_asked.load(), 0);
    EXPECT_FALSE(ctrl->GetRendererName().empty());
    ASSERT_TRUE(PumpUntil([&] { return ctrl->GetFramesRendered() >= 3; }));
    // The red sprite in the middle, the skin's ground (0 here) around it.
    ASSERT_TRUE(PumpUntil([&] { return WindowPixel(ctrl->GetSafeHwnd(), 100, 80) == 0xFF0000; }))
        << std::hex << WindowPixel(ctrl->GetSafeHwnd(), 100, 80);
    EXPECT_EQ(WindowPixel(ctrl->GetSafeHwnd(), 3, 3), 0x000000u);
    EXPECT_FALSE(ctrl->StartRendering()) << "only from the loaded state";

    // A new ground reaches the renderer.
    ctrl->SetSkinColours(0x000000, 0x0000FF, 0, 0);
    ctrl->SetBackgroundBlend(1.0f);
    EXPECT_EQ(ctrl->GetBackgroundColour(), 0x0000FFu);
    ASSERT_TRUE(PumpUntil([&] { return WindowPixel(ctrl->GetSafeHwnd(), 3, 3) == 0x0000FF; }));
    // Halfway between 0x000000 and 0x0000FF blue is 127.5, which is cut to 127, or 0x7F; rounding
    // would give 0x80.
    ctrl->SetBackgroundBlend(0.5f);
    EXPECT_EQ(ctrl->GetBackgroundColour(), 0x00007Fu) << "truncated per channel";

    // At least the loading and the render thread have been added. The bound is open upwards so
    // that a further helper thread does no harm.
    EXPECT_GE(COVThread::CInstanceList::GetInstance()->GetCount(), threadsBefore_ + 2);
    ctrl->Stop();
    // The render thread is gone as soon as Stop returns, without pumping. The idle state is waited
    // for separately, because the unloading may need this thread's messages.
    EXPECT_FALSE(ctrl->HasRenderThread());
    ASSERT_TRUE(PumpUntil([&] { return ctrl->GetState() == CVisualization3DCtrl::eIdle; }));
    EXPECT_EQ(rec.finished.load(), 2) << "the unload ends the loading";
    EXPECT_EQ(ctrl->GetDevice(), nullptr);
    // Ten rounds of pumping and 20 ms of sleep give a late frame about 200 ms to show itself.
    const int frames = ctrl->GetFramesRendered();
    for (int i = 0; i < 10; ++i) {
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(ctrl->GetFramesRendered(), frames) << "no frames after the stop";
  }
  // Counted outside the block, after the control's destructor has run.
  EXPECT_EQ(COVThread::CInstanceList::GetInstance()->GetCount(), threadsBefore_)
      << "loading and render threads joined and gone";
}

// There is no Stop here: leaving the block destroys the control in the middle of rendering, so its
// destructor alone has to end both threads.
TEST_F(Vis3D, DestroyingWhileRenderingJoinsTheThreads) {
  Recorder rec;
  {
    auto ctrl = Make(rec);
    ASSERT_TRUE(ctrl->StartLoading());
    ASSERT_TRUE(PumpUntil([&] { return ctrl->GetFramesRendered() >= 1; }));
  }
  EXPECT_EQ(COVThread::CInstanceList::GetInstance()->GetCount(), threadsBefore_);
  // Nothing of the gone control runs on the GUI thread afterwards.
  Pump();
}

// Each control has its own command event: two controls loading at once
// (or two programs) never take or reset each other's commands.
TEST_F(Vis3D, TwoControlsLoadAndRenderSideBySide) {
  Recorder first, second;
  auto a = Make(first);
  auto b = Make(second);
  ASSERT_TRUE(a->StartLoading());
  ASSERT_TRUE(b->StartLoading());
  ASSERT_TRUE(PumpUntil([&] { return a->GetFramesRendered() >= 2 && b->GetFramesRendered() >= 2; }))
      << a->GetState() << " " << b->GetState();
  a->Stop();
  ASSERT_TRUE(PumpUntil([&] { return a->GetState() == CVisualization3DCtrl::eIdle; }));
  // Asking for more than two further frames rules out that the wait is met by one frame that was
  // already under way when the other control stopped.
  const int frames = b->GetFramesRendered();
  ASSERT_TRUE(PumpUntil([&] { return b->GetFramesRendered() > frames + 2; })) << "the other one goes on";
  EXPECT_EQ(b->GetState(), CVisualization3DCtrl::eRendering);
  // Each loading thread gets its own end command at once: no stop wait runs out.
  const auto before = std::chrono::steady_clock::now();
  a.reset();
  b.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
  EXPECT_EQ(COVThread::CInstanceList::GetInstance()->GetCount(), threadsBefore_);
}

TEST_F(Vis3D, AMissingLibraryEndsTheLoadingWithoutRefusal) {
  // The name has to be set before StartLoading. TearDown puts the default back.
  CVisualization3DCtrl::SetLibraryNameForTests(L"C:\\nowhere\\OV3d_PresentationLayer.dll");
  Recorder rec;
  auto ctrl = Make(rec);
  ASSERT_TRUE(ctrl->StartLoading());
  ASSERT_TRUE(PumpUntil([&] { return rec.finished.load() == 1; }));
  // A 0 here tells a technical failure from a user's refusal, which the next test sees as 1.
  EXPECT_EQ(rec.lastRefused.load(), 0);
  EXPECT_EQ(ctrl->GetState(), CVisualization3DCtrl::eIdle);
  EXPECT_FALSE(ctrl->HasRenderThread());
  EXPECT_EQ(ctrl->created.load(), 0);
}

TEST_F(Vis3D, TheHardwareWarningAsksOnTheGuiThread) {
  Recorder rec;
  auto ctrl = Make(rec);
  ctrl->hardwareSufficient = false;
  // Refused: setting 1, refused flag, the listeners hear it.
  g_answer = IDNO;
  ASSERT_TRUE(ctrl->StartLoading());
  ASSERT_TRUE(PumpUntil([&] { return rec.finished.load() == 1; }));
  EXPECT_EQ(g_asked.load(), 1);
  EXPECT_EQ(rec.lastRefused.load(), 1);
  EXPECT_TRUE(ctrl->IsRefused());
  EXPECT_EQ(g_regLirumPanorama_HardwareCheck, 1);
  EXPECT_EQ(ctrl->GetState(), CVisualization3DCtrl::eIdle);
  // The next start asks again; accepted, setting 3, and it renders.
  g_answer = IDYES;
  ASSERT_TRUE(ctrl->StartLoading());
  ASSERT_TRUE(PumpUntil([&] { return ctrl->GetState() == CVisualization3DCtrl::eRendering; }));
  EXPECT_EQ(g_asked.load(), 2);
  EXPECT_EQ(g_regLirumPanorama_HardwareCheck, 3);
  ctrl->Stop();
  ASSERT_TRUE(PumpUntil([&] { return ctrl->GetState() == CVisualization3DCtrl::eIdle; }));
  // Accepted once: later starts skip the check.
  const int checks = ctrl->checks.load();
  ASSERT_TRUE(ctrl->StartLoading());
  ASSERT_TRUE(PumpUntil([&] { return ctrl->GetState() == CVisualization3DCtrl::eRendering; }));
  // hardwareSufficient is still false, so a check that ran would have failed and asked again.
  // Equal counts therefore show that the stored 3 is what lets the loading through.
  EXPECT_EQ(ctrl->checks.load(), checks);
  EXPECT_EQ(g_asked.load(), 2);
}

TEST_F(Vis3D, ALostDeviceStopsTheRendering) {
  Recorder rec;
  auto ctrl = Make(rec);
  ASSERT_TRUE(ctrl->StartLoading());
  ASSERT_TRUE(PumpUntil([&] { return ctrl->GetFramesRendered() >= 1; }));
  // Only the device is marked; the control has to notice the loss by itself, stop and tell its
  // listeners.
  ctrl->GetDevice()->MarkLost();
  ASSERT_TRUE(PumpUntil([&] { return rec.stopped.load() == 1; }));
  // By the time the stop is reported the loss must have been reported too, possibly more than
  // once.
  EXPECT_GE(rec.lost.load(), 1);
  EXPECT_FALSE(ctrl->HasRenderThread());
  EXPECT_FALSE(ctrl->IsDeviceLostFlagSet());
  ASSERT_TRUE(PumpUntil([&] { return ctrl->GetState() == CVisualization3DCtrl::eIdle; }));
}

TEST_F(Vis3D, AResetRestoresTheDeviceAndRenderingGoesOn) {
  Recorder rec;
  auto ctrl = Make(rec);
  ASSERT_TRUE(ctrl->StartLoading());
  ASSERT_TRUE(PumpUntil([&] { return ctrl->GetFramesRendered() >= 1; }));
  ctrl->RequestDeviceReset();
  ASSERT_TRUE(PumpUntil([&] { return rec.reset.load() == 1; }));
  EXPECT_EQ(ctrl->resets.load(), 1);
  // The state stays at rendering: a reset is no unload followed by a new load.
  EXPECT_EQ(ctrl->GetState(), CVisualization3DCtrl::eRendering);
  const int frames = ctrl->GetFramesRendered();
  ASSERT_TRUE(PumpUntil([&] { return ctrl->GetFramesRendered() > frames + 2; }));
  EXPECT_EQ(WindowPixel(ctrl->GetSafeHwnd(), 100, 80), 0xFF0000u);
}

TEST_F(Vis3D, AZeroSizeOnlyRecordsItAndRecreatingMakesANewScene) {
  Recorder rec;
  auto ctrl = Make(rec);
  ctrl->Resize(0, 0, 50);  // no device yet: recorded, nothing else
  ASSERT_TRUE(ctrl->StartLoading());
  ASSERT_TRUE(PumpUntil([&] { return ctrl->GetFramesRendered() >= 1; }));
  ILirumPanoramaScene* before = ctrl->GetRenderer();
  ctrl->Resize(0, 0, 50);
  EXPECT_EQ(ctrl->GetRenderer(), before);
  EXPECT_FALSE(ctrl->IsBusy());
  // The new scene is there when the call returns, so the count is checked without pumping.
  ctrl->RecreateScene();
  EXPECT_EQ(ctrl->created.load(), 2);
  const int frames = ctrl->GetFramesRendered();
  ASSERT_TRUE(PumpUntil([&] { return ctrl->GetFramesRendered() > frames; }));
  ctrl->SetRenderMode(0);
  EXPECT_EQ(ctrl->GetRenderMode(), 0);
  ctrl->SetRenderMode(1);
  // Switched off, a frame the render thread is asked for is not drawn;
  // switched on again, frames come.
  ctrl->SetRenderEnabled(false);
  EXPECT_FALSE(ctrl->IsRenderEnabled());
  const int off = ctrl->GetFramesRendered();
  // Calls the frame function directly on this thread, so the check does not depend on when the
  // render thread next asks for a frame.
  ctrl->DrawOnce();
  EXPECT_EQ(ctrl->GetFramesRendered(), off) << "drawn while off";
  ctrl->SetRenderEnabled(true);
  ASSERT_TRUE(PumpUntil([&] { return ctrl->GetFramesRendered() > off; })) << "no frames once on again";
}

// Every frame updates the scene before it draws and ends with the after-frame
// call; with rendering switched off (render mode 0) the scene still moves
// but nothing is drawn, and switched on again frames are drawn.
TEST_F(Vis3D, FramesUpdateTheSceneFirstAndDrawOnlyWithRenderingEnabled) {
  Recorder rec;
  auto ctrl = Make(rec);
  ASSERT_TRUE(ctrl->StartLoading());
  ASSERT_TRUE(PumpUntil([&] { return ctrl->GetFramesRendered() >= 2; }));
  // The update is counted before the frame is drawn, so this number can be ahead of the drawn
  // frames but never behind.
  EXPECT_GE(ctrl->updates.load(), ctrl->GetFramesRendered());
  EXPECT_EQ(ctrl->outOfOrder.load(), 0) << "a scene update before the previous frame ended";
  ctrl->EnableRendering(0);
  EXPECT_EQ(ctrl->GetRenderMode(), 0);
  // A frame already under way may still finish.
  const int updates = ctrl->updates.load();
  // Two further updates are needed. The first may belong to a frame begun around the switch; the
  // second starts only after that frame has ended, so the drawn count read next is final.
  ASSERT_TRUE(PumpUntil([&] { return ctrl->updates.load() > updates + 1; }));
  const int drawn = ctrl->GetFramesRendered();
  const int later = ctrl->updates.load();
  ASSERT_TRUE(PumpUntil([&] { return ctrl->updates.load() > later + 3; }));
  EXPECT_EQ(ctrl->GetFramesRendered(), drawn) << "drawn with render mode 0";
  // Any value other than 0 is meant as on: 7 is stored as mode 1.
  ctrl->EnableRendering(7);
  EXPECT_EQ(ctrl->GetRenderMode(), 1);
  ASSERT_TRUE(PumpUntil([&] { return ctrl->GetFramesRendered() > drawn + 1; })) << "no frames once enabled";
  ctrl->Stop();
  // With the render thread ended no frame can be half done, so each update has its after-frame
  // call, including the frames that were not drawn.
  EXPECT_EQ(ctrl->updates.load(), ctrl->afters.load());
}

}  // namespace
