// The 3D control on a real X server (the test command starts Xvfb): its
// scene (a red and a green flat sprite and a textured one on a blue ground)
// drawn by its render thread through the presentation library over Mesa,
// read back from the server with ImageMagick (import, then the PPM form)
// and judged by its pixels: the ground, each sprite's colour where the
// camera projects it, and the red sprite's area against its projected size.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "appgui/OvAPCManagerGUIThread.h"
#include "config/SettingsPanorama.h"
#include "foundation/ThreadSynchronizer.h"
#include "platform/opengl/Renderer.h"
#include "platform/testing/ScreenPicture.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/user/WinUser.h"
#include "visuals/visualisers/Visualization3DCtrl.h"

namespace {

// The last argument 1 replaces a value already set, because this test is worthless without a real
// display. It happens before main, and the setting holds for the whole process.
const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Handles this thread's messages until the condition holds or the time is up. A condition may be
// costly, as the one below that takes a screenshot at each try.
bool PumpUntil(const std::function<bool()>& done, int seconds = 30) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// A control that supplies its own scene: a group node with three sprites, seen by a camera three
// units in front of them. It keeps references only to the group and the camera.
class CSceneCtrl : public CVisualization3DCtrl {
 public:
  CSceneCtrl() { SetRenderSource(this); }
  // The render thread uses the scene and the camera, so it has to end before they are released.
  ~CSceneCtrl() override {
    EndThreads();
    for (I3dBase* n : m_nodes) n->Release();
    if (m_pCamera) m_pCamera->Release();
  }
  bool CreateScene(I3dBase** scene, ILirumPanoramaScene** renderer) override {
    I3dDevice* device = GetDevice();
    auto* wrapper = new CLMSGScene();
    wrapper->AddRef();
    if (!wrapper->Initialise(device)) {
      wrapper->Release();
      return false;
    }
    device->CreateCamera(&m_pCamera, 0);
    m_pCamera->SetPosition(0, 0, -3, 0);
    I3dBase* group = nullptr;
    device->CreateGroupNode(&group);
    m_nodes.push_back(group);
    // Both coloured sprites have side 0.6 and are centred at x = -0.8 and 0.8. Red reaches from
    // -1.1 to -0.5 and green from 0.5 to 1.1, so neither touches the other.
    I3dModel* red = nullptr;
    device->CreateSpriteModel(&red, 0.6f, 0.6f);
    red->SetColor(1, 0, 0, 1);
    red->SetPosition(-0.8f, 0.2f, 0, 0);
    I3dModel* green = nullptr;
    device->CreateSpriteModel(&green, 0.6f, 0.6f);
    green->SetColor(0, 1, 0, 1);
    green->SetPosition(0.8f, 0.2f, 0, 0);
    // A bottom-up 2 x 2 bitmap: lower row yellow, upper row white.
    std::vector<unsigned char> dib(40 + 16, 0);
    // The header takes 40 bytes and the 2 x 2 pixels of 4 bytes each take 16. Size, width, height,
    // planes and bit count are written at their offsets in a BITMAPINFOHEADER; the other fields
    // stay 0, which means uncompressed. The positive height makes the rows run bottom-up.
    const int32_t header = 40, side = 2;
    const uint16_t planes = 1, bits = 32;
    std::memcpy(dib.data(), &header, 4);
    std::memcpy(dib.data() + 4, &side, 4);
    std::memcpy(dib.data() + 8, &side, 4);
    std::memcpy(dib.data() + 12, &planes, 2);
    std::memcpy(dib.data() + 14, &bits, 2);
    // The bytes are in the order blue, green, red, alpha, so the first entry, without blue, is
    // yellow. It is stored first and is therefore the lower row.
    const unsigned char rows[2][4] = {{0, 255, 255, 255}, {255, 255, 255, 255}};
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) std::memcpy(dib.data() + 40 + (y * 2 + x) * 4, rows[y], 4);
    I3dTexture* texture = nullptr;
    device->CreateTextureFromMemory(2, 2, &texture, dib.data(), dib.size());
    I3dModel* picture = nullptr;
    device->CreateSpriteModel(&picture, 0.8f, 0.8f);
    picture->SetTexture(texture);
    // From here on the sprite has to keep the texture alive.
    texture->Release();
    picture->SetPosition(0, -0.55f, 0, 0);
    // The group keeps its children, so our references can go at once and the destructor needs to
    // release only the group.
    for (I3dModel* m : {red, green, picture}) {
      group->AddChild(m);
      m->Release();
    }
    *scene = group;
    *renderer = wrapper;
    return true;
  }
  I3dCamera* GetCamera() override { return m_pCamera; }

 private:
  I3dCamera* m_pCamera = nullptr;
  std::vector<I3dBase*> m_nodes;
};

TEST(Visualization3DX11, TheControlsSceneReachesTheScreenThroughMesa) {
  (void)g_useDisplay;
  if (!sonvera::opengl::QueryRendererFacts().available) GTEST_SKIP() << "no OpenGL through Mesa here";
  auto* calls = new COvAPCManagerGUIThread();
  calls->AddRef();
  ASSERT_TRUE(calls->CreateMessageWindow());
  SetGuiCallManager(calls);
  g_regLirumPanorama_HardwareCheck = 0;
  // The control's rectangle below leaves a margin of 20 pixels on each side of this window and is
  // itself 320 x 240.
  HWND top = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 60, 50, 360, 280, nullptr, nullptr, nullptr,
                             nullptr);
  ASSERT_NE(top, nullptr);
  SetForegroundWindow(top);
  {
    // The block makes sure the control and its threads are gone before the parent window and the
    // call manager are taken down.
    CSceneCtrl ctrl;
    // Both ground colours are the same, so the expected ground does not depend on the blend
    // between them.
    ctrl.SetSkinColours(0x1030C0, 0x1030C0, 0, 0);
    RECT rc{20, 20, 340, 260};
    ASSERT_TRUE(ctrl.Create(top, rc, 5));
    ASSERT_TRUE(ctrl.StartLoading());
    ASSERT_TRUE(PumpUntil([&] { return ctrl.GetFramesRendered() >= 5; }))
        << "state " << ctrl.GetState() << ", renderer " << std::string(ctrl.GetRendererName().begin(),
                                                                        ctrl.GetRendererName().end());
    I3dCamera* camera = ctrl.GetCamera();
    // Turns a point of the scene's plane z = 0 into a screen pixel: first the camera's projection
    // into the control, cut to whole pixels, then the control's place on the screen, because the
    // screenshot is read in screen coordinates.
    auto onScreen = [&](float x, float y) {
      C3dScreenPoint s{};
      camera->ProjectToScreen(x, y, 0, &s);
      POINT p{static_cast<int>(s.x), static_cast<int>(s.y)};
      ClientToScreen(ctrl.GetSafeHwnd(), &p);
      return p;
    };
    const POINT red = onScreen(-0.8f, 0.2f), green = onScreen(0.8f, 0.2f);
    // The textured sprite is centred at y = -0.55 with side 0.8 and reaches from -0.95 to -0.15.
    // These two points are the middles of its upper and lower halves, as far as possible from the
    // seam where filtering mixes the colours.
    const POINT white = onScreen(0, -0.35f), yellow = onScreen(0, -0.75f);
    // The left and right edges of the red sprite: its centre -0.8 less and plus half its side,
    // 0.3.
    const POINT redLeft = onScreen(-1.1f, 0.2f), redRight = onScreen(-0.5f, 0.2f);
    POINT ground{25, 25};
    ClientToScreen(ctrl.GetSafeHwnd(), &ground);

    sonvera::testing::ScreenPicture shot;
    const std::string png = sonvera::testing::ScreenshotPath("visualization3d-x11-scene.png");
    // The server shows the frame once a present reached it.
    ASSERT_TRUE(PumpUntil([&] {
      // Each try takes a new picture. Once red has appeared, the other colours are read from that
      // same picture.
      return shot.Take(png) && sonvera::testing::ColourDistance(shot.At(red.x, red.y), 0xFF0000) <= 8;
    }, 20)) << std::hex << shot.At(red.x, red.y);
    using sonvera::testing::ColourDistance;
    EXPECT_LE(ColourDistance(shot.At(ground.x, ground.y), 0x1030C0), 8) << std::hex << shot.At(ground.x, ground.y);
    EXPECT_LE(ColourDistance(shot.At(green.x, green.y), 0x00FF00), 8);
    EXPECT_LE(ColourDistance(shot.At(white.x, white.y), 0xFFFFFF), 8) << "the texture's upper row up";
    EXPECT_LE(ColourDistance(shot.At(yellow.x, yellow.y), 0xFFFF00), 8) << std::hex << shot.At(yellow.x, yellow.y);
    // The red square covers what its projected side says, within a tenth.
    const int side = redRight.x - redLeft.x;
    // A projection that had shrunk to almost nothing could make the area check below pass by
    // chance; this rules it out.
    ASSERT_GT(side, 20);
    int count = 0;
    // The search reaches a whole side from the centre in each direction, half a side beyond each
    // edge, so a sprite drawn too large is counted as too large. At double size it would give
    // about four times the expected area.
    for (int y = red.y - side; y <= red.y + side; ++y)
      for (int x = red.x - side; x <= red.x + side; ++x)
        if (ColourDistance(shot.At(x, y), 0xFF0000) <= 8) ++count;
    // With a side of 50 pixels, for example, 2500 are expected and 250 more or fewer are allowed,
    // which leaves room for the edges.
    EXPECT_NEAR(count, side * side, side * side / 10) << "side " << side;
    ctrl.Stop();
    ASSERT_TRUE(PumpUntil([&] { return ctrl.GetState() == CVisualization3DCtrl::eIdle; }));
  }
  // The window goes first and its last messages are handled while the call manager is still
  // installed; only then is the manager removed, shut down and released.
  DestroyWindow(top);
  Pump();
  SetGuiCallManager(nullptr);
  calls->Shutdown();
  calls->Release();
}

}  // namespace
