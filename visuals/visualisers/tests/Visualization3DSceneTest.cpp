// The scene wrappers over the presentation library: an instancing scene
// drawn through its effect as layer 0 of a combined scene, a scene-graph
// overlay as layer 1 over it, the combined scene's type check and the way
// it hands colours and starts to its layers, judged by the frame's pixels.

#include "visuals/visualisers/Visualization3DScene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/opengl/Renderer.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/user/WinUser.h"

namespace {

// Set before main, so that it holds when the first window is made; a value already in the
// environment is kept.
const int g_headless = setenv("SONVERA_HEADLESS", "1", 0);

LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// Compares two 0xRRGGBB colours channel by channel. 0x334D66 and 0x344C66 differ by -1, 1 and 0
// and count as near, though as plain numbers they are far apart. The bytes are made signed first
// so that a difference can be negative.
bool Near(unsigned a, unsigned b, int tolerance = 4) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

// The pass is empty: what the tests rely on is the technique's name, since a layer refuses an
// effect with a different one.
const char kEffect[] = "texture Tex : TEXTURE;\ntechnique TShader_Instancing\n{ pass P0 { } }\n";

// Loads the presentation library and sets up a window, a device and a camera of its own, without a
// control or a render thread. The tests build layers with the helpers, put them into a combined
// scene and draw single frames on their own thread, so nothing has to be waited for. The helpers
// return a reference that the caller must release.
class Vis3DScene : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)g_headless;
    if (!sonvera::opengl::QueryRendererFacts().available) GTEST_SKIP() << "no OpenGL through Mesa here";
    // The library is loaded at run time and its main interface fetched through an exported
    // function. Everything created from it depends on the module staying loaded.
    module_ = LoadLibraryW(L"OV3d_PresentationLayer.dll");
    ASSERT_NE(module_, nullptr);
    auto get = reinterpret_cast<PFN_Get3dMainInterface>(GetProcAddress(module_, "Get3dMainInterface"));
    ASSERT_NE(get, nullptr);
    ASSERT_EQ(get(ov3d::kInterfaceVersion, &main_), 0);
    ASSERT_EQ(main_->Initialise(0), 0);
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = L"Vis3DSceneTest";
    // The result is not checked: from the second test on, the class is already registered and the
    // call fails, but the window can still be created with it.
    RegisterClassW(&wc);
    window_ = CreateWindowExW(0, L"Vis3DSceneTest", L"", WS_POPUP | WS_VISIBLE, 0, 0, 160, 120, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    record_.width = 160;
    record_.height = 120;
    record_.window = window_;
    ASSERT_EQ(main_->CreateDevice(&device_, &record_, nullptr), 0);
    ASSERT_EQ(device_->CreateCamera(&camera_, 0), 0);
    // The camera looks at the origin from z = -3. Its size matches the window, so that
    // ProjectToScreen gives pixels of the drawn frame.
    camera_->SetPosition(0, 0, -3, 0);
    camera_->SetTargetPosition(0, 0, 0);
    ASSERT_EQ(camera_->SetSize(160, 120), 0);
  }
  // Releases in the reverse order of creation, the module last because the interfaces' code lies
  // in it. Each pointer is tested since SetUp may have skipped or failed partway.
  void TearDown() override {
    if (camera_ != nullptr) camera_->Release();
    if (device_ != nullptr) device_->Release();
    if (main_ != nullptr) main_->Release();
    if (window_ != nullptr) DestroyWindow(window_);
    if (module_ != nullptr) FreeLibrary(module_);
  }
  // A white opaque texture of 4 x 4 pixels.
  I3dTexture* WhiteTexture() {
    // Room for a 40-byte header and 64 bytes of pixels. The fill value is what makes each pixel
    // white and opaque.
    std::vector<unsigned char> dib(40 + 4 * 4 * 4, 0xFF);
    const int32_t header[3] = {40, 4, 4};
    std::memcpy(dib.data(), header, sizeof header);
    const uint16_t planes = 1, bits = 32;
    std::memcpy(dib.data() + 12, &planes, 2);
    std::memcpy(dib.data() + 14, &bits, 2);
    I3dTexture* texture = nullptr;
    EXPECT_EQ(device_->CreateTextureFromMemory(4, 4, &texture, dib.data(), dib.size()), 0);
    return texture;
  }
  // Layer 0: an instancing scene with one red instance at (x, 0, 0).
  CLMInstanceScene* InstanceLayer(float x, bool withEffect, I3dModel** unitOut = nullptr) {
    auto* layer = new CLMInstanceScene();
    // This reference is the one handed to the caller.
    layer->AddRef();
    EXPECT_TRUE(layer->Initialise(device_));
    I3dModel* unit = nullptr;
    EXPECT_EQ(device_->CreateSpriteModel(&unit, 0.6f, 0.6f), 0);
    I3dTexture* texture = WhiteTexture();
    layer->SetContent(unit, texture, 0);
    texture->Release();
    I3dBase* instance = nullptr;
    // The instance takes its shape from the unit but gets a colour and a position of its own,
    // which are what the pixel checks look for.
    EXPECT_EQ(device_->CreateInstance(unit, &instance), 0);
    instance->SetColor(1, 0, 0, 1);
    instance->SetPosition(x, 0, 0, 0);
    layer->AddInstance(instance, 0);
    instance->Release();
    // Left out on request, so that a test can show what a layer without an effect does.
    if (withEffect) {
      I3dEffect* effect = nullptr;
      EXPECT_EQ(device_->CreateEffect(kEffect, &effect), 0);
      EXPECT_EQ(layer->SetEffect(effect), 0);
      effect->Release();
      layer->Update();
    }
    // If the caller asks for the unit, our reference passes to it and it must release it;
    // otherwise it is given up here.
    if (unitOut != nullptr)
      *unitOut = unit;
    else
      unit->Release();
    return layer;
  }
  // Layer 1: a scene graph with one green sprite at (x, 0, 0).
  CLMSGScene* OverlayLayer(float x) {
    auto* layer = new CLMSGScene();
    layer->AddRef();
    EXPECT_TRUE(layer->Initialise(device_));
    I3dModel* sprite = nullptr;
    EXPECT_EQ(device_->CreateSpriteModel(&sprite, 0.6f, 0.6f), 0);
    sprite->SetColor(0, 1, 0, 1);
    sprite->SetPosition(x, 0, 0, 0);
    layer->SetContent(sprite, nullptr, 0);
    sprite->Release();
    return layer;
  }
  CLMCombinedScene* Combined() {
    auto* scene = new CLMCombinedScene();
    scene->AddRef();
    // A combined scene is set up with the presentation record and not by Initialise, which it
    // refuses; the single layers have it the other way round.
    EXPECT_TRUE(scene->InitialiseView(device_, &record_));
    return scene;
  }
  // Reads the frame where the camera projects a point of the scene, so the tests can name
  // positions in scene units.
  unsigned PixelAt(const CLirumPanoramaSnapshot& frame, float x, float y, float z) {
    C3dScreenPoint p{};
    camera_->ProjectToScreen(x, y, z, &p);
    return frame.PixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
  }
  // Draws one frame, presents it and copies it into the snapshot, stopping at the first step that
  // fails. An empty picture counts as a failure too.
  bool Draw(ILirumPanoramaScene* scene, CLirumPanoramaSnapshot& frame) {
    if (scene->Render(-1) != 0) return false;
    if (scene->Present() != 0) return false;
    return scene->RenderToDib(&frame) == 0 && !frame.IsEmpty();
  }

  HMODULE module_ = nullptr;
  I3dMainInterface* main_ = nullptr;
  HWND window_ = nullptr;
  T3dPresentation record_;
  I3dDevice* device_ = nullptr;
  I3dCamera* camera_ = nullptr;
};

TEST_F(Vis3DScene, KindsAndRefusalsWithoutDevice) {
  auto* sg = new CLMSGScene();
  auto* in = new CLMInstanceScene();
  auto* co = new CLMCombinedScene();
  sg->AddRef(), in->AddRef(), co->AddRef();
  EXPECT_EQ(sg->GetKind(), 1);
  EXPECT_EQ(in->GetKind(), 2);
  EXPECT_EQ(co->GetKind(), 3);
  EXPECT_FALSE(in->Initialise(nullptr));
  EXPECT_FALSE(co->InitialiseView(nullptr, &record_));
  // The device is valid here: each kind refuses the way of initialising that belongs to the other.
  EXPECT_FALSE(co->Initialise(device_));
  EXPECT_FALSE(in->InitialiseView(device_, &record_));
  // No combined view yet: each operation answers as it has it.
  EXPECT_EQ(co->Render(-1), 5);
  EXPECT_EQ(co->Present(), 5);
  EXPECT_EQ(co->SetWindow(window_), 5);
  EXPECT_EQ(co->SetUpDevice(device_), 5);
  EXPECT_EQ(co->AttachDevice(device_, &record_), 1);
  EXPECT_EQ(co->SetLayer(device_, nullptr, 0), 1);
  EXPECT_EQ(co->SetEffect(nullptr), 1);
  CLirumPanoramaSnapshot frame;
  // Without a picture to fill the call is refused.
  EXPECT_EQ(co->RenderToDib(nullptr), 1);
  sg->Release(), in->Release(), co->Release();
}

// The instance is drawn with the scene's texture tinted by its own colour,
// the overlay over it; layer 0 takes the background colour, opaque, and
// the overlay does not paint its clear white over it.
TEST_F(Vis3DScene, CombinedSceneDrawsTheInstancesAndTheOverlayOverTheGround) {
  CLMInstanceScene* layer0 = InstanceLayer(-0.8f, true);
  CLMSGScene* layer1 = OverlayLayer(0.8f);
  CLMCombinedScene* scene = Combined();
  EXPECT_EQ(scene->SetLayer(device_, layer0, 0), 0);
  EXPECT_EQ(scene->SetLayer(device_, layer1, 1), 0);
  EXPECT_EQ(scene->GetLayer(0), layer0);
  EXPECT_EQ(scene->GetLayer(1), layer1);
  EXPECT_EQ(scene->GetCombinedView()->GetLayerCount(), 2);
  EXPECT_EQ(layer0->GetLayerScene()->GetInstanceCount(), 1);
  EXPECT_EQ(scene->SetUpDevice(device_), 0);
  EXPECT_EQ(scene->SetWindow(window_), 0);
  EXPECT_EQ(scene->Start(0), 0);
  scene->SetCamera(camera_);
  // The alpha is 0 on purpose; the ground must come out opaque all the same.
  EXPECT_EQ(scene->SetBackgroundColor(0.2f, 0.3f, 0.4f, 0.0f), 0);

  CLirumPanoramaSnapshot frame;
  ASSERT_TRUE(Draw(scene, frame));
  // The corner lies clear of both sprites. The ground is 0.2, 0.3 and 0.4 of 255, that is 51, 76.5
  // and 102, or 0x33, 0x4D and 0x66 when rounded; the tolerance also accepts a cut-off 0x4C.
  EXPECT_TRUE(Near(frame.PixelAt(2, 2), 0x334D66)) << std::hex << frame.PixelAt(2, 2);
  EXPECT_TRUE(Near(PixelAt(frame, -0.8f, 0, 0), 0xFF0000)) << std::hex << PixelAt(frame, -0.8f, 0, 0);
  EXPECT_TRUE(Near(PixelAt(frame, 0.8f, 0, 0), 0x00FF00)) << std::hex << PixelAt(frame, 0.8f, 0, 0);

  // Emptying layer 0 leaves the ground.
  scene->ResetLayer(0);
  // Our own reference to layer 0 lets the test look into it after the reset.
  EXPECT_EQ(layer0->GetLayerScene()->GetInstanceCount(), 0);
  ASSERT_TRUE(Draw(scene, frame));
  // The same point that was red before now shows the ground.
  EXPECT_TRUE(Near(PixelAt(frame, -0.8f, 0, 0), 0x334D66));
  scene->Release();
  layer0->Release();
  layer1->Release();
}

TEST_F(Vis3DScene, SetLayerTakesOnlyTheRightKindAndKeepsTheOldLayer) {
  CLMInstanceScene* layer0 = InstanceLayer(0, true);
  CLMSGScene* layer1 = OverlayLayer(0);
  CLMCombinedScene* scene = Combined();
  ASSERT_EQ(scene->SetLayer(device_, layer0, 0), 0);
  // SetLayer answers 0 even when it turns a layer away, so only GetLayer and the layer count show
  // what happened.
  EXPECT_EQ(scene->SetLayer(device_, layer1, 0), 0);
  EXPECT_EQ(scene->GetLayer(0), layer0) << "a scene-graph wrapper is no layer 0";
  EXPECT_EQ(scene->SetLayer(device_, layer0, 1), 0);
  EXPECT_EQ(scene->GetLayer(1), nullptr) << "an instancing wrapper is no layer 1";
  // Only the indexes 0 and 1 exist; with 2 nothing is added and the count stays at 1.
  EXPECT_EQ(scene->SetLayer(device_, layer1, 2), 0);
  EXPECT_EQ(scene->GetCombinedView()->GetLayerCount(), 1);
  // A wrapper without its layer scene is refused too.
  auto* empty = new CLMSGScene();
  empty->AddRef();
  EXPECT_EQ(scene->SetLayer(device_, empty, 1), 0);
  EXPECT_EQ(scene->GetLayer(1), nullptr);
  // Setting layer 0 again replaces it in the combined view.
  CLMInstanceScene* other = InstanceLayer(0.5f, true);
  EXPECT_EQ(scene->SetLayer(device_, other, 0), 0);
  EXPECT_EQ(scene->GetLayer(0), other);
  // Still 1: the new layer has taken the old one's place and was not added beside it.
  EXPECT_EQ(scene->GetCombinedView()->GetLayerCount(), 1);
  empty->Release();
  other->Release();
  scene->Release();
  layer0->Release();
  layer1->Release();
}

// The instances are drawn only through an effect of the instancing
// technique: without one layer 0 draws nothing and the overlay lies on its
// own clear white.
TEST_F(Vis3DScene, AnInstancingSceneDrawsOnlyThroughItsEffect) {
  I3dEffect* effect = nullptr;
  // Source text without a technique gives no effect, and the pointer stays null.
  EXPECT_NE(device_->CreateEffect("float4 main() : COLOR { return 0; }", &effect), 0);
  EXPECT_EQ(effect, nullptr);
  // The device accepts a technique of any name; it is the layer that refuses it below.
  ASSERT_EQ(device_->CreateEffect("technique Other { pass P0 {} }", &effect), 0);
  EXPECT_STREQ(effect->GetTechnique(), "Other");
  CLMInstanceScene* layer0 = InstanceLayer(0, false);
  EXPECT_NE(layer0->SetEffect(effect), 0) << "only the instancing technique draws instances";
  effect->Release();
  I3dModel* unit = nullptr;
  ASSERT_EQ(device_->CreateSpriteModel(&unit, 1, 1), 0);
  I3dBase* group = nullptr;
  ASSERT_EQ(device_->CreateGroupNode(&group), 0);
  I3dBase* instance = nullptr;
  // The cast only gets the group past the compiler; the device has to find out for itself that it
  // is not a model.
  EXPECT_NE(device_->CreateInstance(static_cast<I3dModel*>(group), &instance), 0) << "a group is no model";
  EXPECT_EQ(instance, nullptr);
  group->Release();
  unit->Release();

  CLMSGScene* layer1 = OverlayLayer(0.8f);
  CLMCombinedScene* scene = Combined();
  scene->SetLayer(device_, layer0, 0);
  scene->SetLayer(device_, layer1, 1);
  scene->SetCamera(camera_);
  scene->SetBackgroundColor(0.2f, 0.3f, 0.4f, 1.0f);
  CLirumPanoramaSnapshot frame;
  ASSERT_TRUE(Draw(scene, frame));
  // The middle is where the instance would be. Neither its red nor the background colour set above
  // appears, only the overlay's white.
  EXPECT_TRUE(Near(PixelAt(frame, 0, 0, 0), 0xFFFFFF)) << std::hex << PixelAt(frame, 0, 0, 0);
  // The overlay's own sprite is drawn as usual, so the missing instance is not due to a frame that
  // failed as a whole.
  EXPECT_TRUE(Near(PixelAt(frame, 0.8f, 0, 0), 0x00FF00));
  scene->Release();
  layer0->Release();
  layer1->Release();
}

}  // namespace
