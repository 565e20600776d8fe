// Each kind of scene object on a real X server (the test command starts
// Xvfb): a 3D control draws the colour circle or the galaxy of a small
// collection as layer 0 of a combined scene, read back from the server
// with ImageMagick and judged by its pixels: the ground, each song's colour
// where the camera projects it, and the galaxy's glows wider than the
// colour circle's dots.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "adviser/panorama/LirumPanoramaRenderer.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "config/SettingsPanorama.h"
#include "platform/opengl/Renderer.h"
#include "platform/testing/ScreenPicture.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/user/WinUser.h"
#include "visuals/visualisers/Visualization3DCtrl.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

bool PumpUntil(const std::function<bool()>& done, int seconds = 30) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

class CSongs : public CLirumPanoramaDataBase {
 public:
  CLirumPanoramaSongInfo* Add(float x, float y, float colour) {
    auto* song = new CLirumPanoramaSongInfo(m_songs.size() + 1, nullptr, 6);
    song->SetCoordinate(0, x);
    song->SetCoordinate(1, y);
    song->SetCoordinate(2, 0);
    song->SetCoordinate(3, 0);
    song->SetCoordinate(4, colour);
    song->SetCoordinate(5, 1);
    m_songs.push_back(song);
    return song;
  }
  ~CSongs() override {
    for (CLirumPanoramaSongInfo* s : m_songs) s->Release();
  }
};

// The view's way: the scene object's scene as layer 0, an overlay as 1.
class CSceneObjectCtrl : public CVisualization3DCtrl {
 public:
  CSceneObjectCtrl(CLMGalaxy* object, CLirumPanoramaDataBase* data) : m_pObject(object), m_pData(data) {
    SetRenderSource(this);
  }
  ~CSceneObjectCtrl() override {
    EndThreads();
    if (m_pLayer) m_pLayer->Release();
    if (m_pOverlay) m_pOverlay->Release();
  }
  bool CreateScene(I3dBase** scene, ILirumPanoramaScene** renderer) override {
    I3dDevice* device = GetDevice();
    RECT rc{};
    GetClientRect(GetSafeHwnd(), &rc);
    m_pObject->OnSize(0, rc.right, rc.bottom);
    I3dBase* root = nullptr;
    if (!m_pObject->Create(device, &m_pLayer, &root)) return false;
    m_pObject->SetData(m_pData);
    m_pObject->AttachView(device, m_pLayer, 0);
    m_pObject->Relayout(device);
    m_pObject->Animate(device);
    m_pOverlay = new CLMSGScene();
    m_pOverlay->AddRef();
    m_pOverlay->Initialise(device);
    auto* combined = new CLMCombinedScene();
    combined->AddRef();
    T3dPresentation size{};
    size.width = rc.right;
    size.height = rc.bottom;
    size.window = GetSafeHwnd();
    combined->InitialiseView(device, &size);
    combined->SetLayer(device, m_pLayer, 0);
    combined->SetLayer(device, m_pOverlay, 1);
    combined->SetUpDevice(device);
    combined->SetWindow(GetSafeHwnd());
    combined->Start(0);
    *scene = root;
    *renderer = combined;
    return true;
  }
  I3dCamera* GetCamera() override { return m_pObject->GetCamera(GetDevice()); }

 private:
  CLMGalaxy* m_pObject;
  CLirumPanoramaDataBase* m_pData;
  ILirumPanoramaScene* m_pLayer = nullptr;
  CLMSGScene* m_pOverlay = nullptr;
};

long RgbOf(const CLMColour& c) {
  auto channel = [](float v) { return static_cast<long>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

// The width of the run of pixels near `colour` through a song's point.
int RunWidth(const sonvera::testing::ScreenPicture& shot, POINT at, long colour) {
  int left = at.x, right = at.x;
  while (left > at.x - 200 && sonvera::testing::ColourDistance(shot.At(left - 1, at.y), colour) <= 24) --left;
  while (right < at.x + 200 && sonvera::testing::ColourDistance(shot.At(right + 1, at.y), colour) <= 24) ++right;
  return right - left + 1;
}

TEST(LirumPanoramaScenesX11, EachKindDrawsItsSongsOnTheScreen) {
  (void)g_useDisplay;
  if (!sonvera::opengl::QueryRendererFacts().available) GTEST_SKIP() << "no OpenGL through Mesa here";
  auto* calls = new COvAPCManagerGUIThread();
  calls->AddRef();
  ASSERT_TRUE(calls->CreateMessageWindow());
  SetGuiCallManager(calls);
  g_regLirumPanorama_HardwareCheck = 0;
  HWND top = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 60, 50, 520, 420, nullptr, nullptr, nullptr,
                             nullptr);
  ASSERT_NE(top, nullptr);
  int widths[2] = {0, 0};
  for (int kind = 0; kind < 2; ++kind) {
    auto* songs = new CSongs();
    CLirumPanoramaSongInfo* red = songs->Add(-0.7f, 0.3f, 0.0f);
    CLirumPanoramaSongInfo* cyan = songs->Add(0.7f, -0.3f, 0.5f);
    CLMGalaxy* object = kind == 0 ? static_cast<CLMGalaxy*>(new CLMBlobCombined()) : new CLMGalaxyCombined();
    object->AddRef();
    {
      CSceneObjectCtrl ctrl(object, songs);
      ctrl.SetSkinColours(0x101820, 0x101820, 0, 0);
      RECT rc{10, 10, 510, 410};
      ASSERT_TRUE(ctrl.Create(top, rc, 5));
      ASSERT_TRUE(ctrl.StartLoading());
      ASSERT_TRUE(PumpUntil([&] { return ctrl.GetFramesRendered() >= 5; })) << "state " << ctrl.GetState();
      auto onScreen = [&](const CLirumPanoramaSongInfo* song) {
        C3dScreenPoint s{};
        ctrl.GetCamera()->ProjectToScreen(song->GetCoordinate(0), song->GetCoordinate(1), 0, &s);
        POINT p{static_cast<int>(s.x), static_cast<int>(s.y)};
        ClientToScreen(ctrl.GetSafeHwnd(), &p);
        return p;
      };
      // Right of each song's centre, beside its pale centre dot (the
      // galaxy's glows are larger, their dots too).
      POINT r = onScreen(red), c = onScreen(cyan);
      r.x += kind == 0 ? 2 : 12;
      c.x += kind == 0 ? 2 : 12;
      POINT ground{4, 4};
      ClientToScreen(ctrl.GetSafeHwnd(), &ground);
      const long redColour = RgbOf(object->ColourOf(0.0f)), cyanColour = RgbOf(object->ColourOf(0.5f));
      sonvera::testing::ScreenPicture shot;
      const std::string png = sonvera::testing::ScreenshotPath(kind == 0 ? "panorama-scene-farbkreis.png"
                                                                          : "panorama-scene-galaxis.png");
      using sonvera::testing::ColourDistance;
      ASSERT_TRUE(PumpUntil([&] { return shot.Take(png) && ColourDistance(shot.At(r.x, r.y), redColour) <= 12; }, 20))
          << kind << " " << std::hex << shot.At(r.x, r.y);
      EXPECT_LE(ColourDistance(shot.At(c.x, c.y), cyanColour), 12) << kind << " " << std::hex << shot.At(c.x, c.y);
      EXPECT_LE(ColourDistance(shot.At(ground.x, ground.y), 0x101820), 8) << kind << " " << std::hex
                                                                            << shot.At(ground.x, ground.y);
      // Halfway between the songs lies the ground.
      EXPECT_LE(ColourDistance(shot.At((r.x + c.x) / 2, (r.y + c.y) / 2), 0x101820), 8) << kind;
      widths[kind] = RunWidth(shot, r, redColour);
      ctrl.Stop();
      ASSERT_TRUE(PumpUntil([&] { return ctrl.GetState() == CVisualization3DCtrl::eIdle; }));
    }
    object->ReleaseDevice(nullptr);
    object->Release();
    songs->Release();
  }
  // At the start position, without the song-size slider, a colour-circle
  // song is a disc of several pixels (its unit plane sized for it), not a
  // dot of one or two.
  EXPECT_GE(widths[0], 8) << "the colour circle's disc is seen";
  EXPECT_GT(widths[1], widths[0] * 2) << "the galaxy's glow is wider than the circle's dot";
  DestroyWindow(top);
  Pump();
  SetGuiCallManager(nullptr);
  calls->Shutdown();
  calls->Release();
}

}  // namespace
