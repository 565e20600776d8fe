// The 3D presentation library as its callers reach it: by name through the
// module layer, its hardware queries (Mesa's renderer by name), a device on
// a window, views, the scene graph with sprites drawn through Mesa and
// presented into the window (checked in the window's pixels), picking, and
// a lost device that a reset brings back.

#include "platform/outside/OV3d_PresentationLayer/OV3d_PresentationLayer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/opengl/Renderer.h"
#include "platform/outside/OV3d_PresentationLayer/ModelFile.h"
#include "platform/testing/Ocr.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/user/WinUser.h"

namespace {

const int g_headless = setenv("SONVERA_HEADLESS", "1", 0);

LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

const wchar_t* PlainClass() {
  static const wchar_t* name = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = L"Ov3dTestPlain";
    RegisterClassW(&wc);
    return L"Ov3dTestPlain";
  }();
  return name;
}

// 0xRRGGBB of a window pixel as the window layer has it.
unsigned WindowPixel(HWND w, int x, int y) {
  HDC dc = GetDC(w);
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(w, dc);
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

bool Near(unsigned a, unsigned b, int tolerance = 3) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

class Ov3d : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)g_headless;
    if (!sonvera::opengl::QueryRendererFacts().available) GTEST_SKIP() << "no OpenGL through Mesa here";
    module_ = LoadLibraryW(L"OV3d_PresentationLayer.dll");
    ASSERT_NE(module_, nullptr);
    auto get = reinterpret_cast<PFN_Get3dMainInterface>(GetProcAddress(module_, "Get3dMainInterface"));
    ASSERT_NE(get, nullptr);
    ASSERT_EQ(get(ov3d::kInterfaceVersion, &main_), 0);
    ASSERT_EQ(main_->Initialise(0), 0);
    window_ = CreateWindowExW(0, PlainClass(), L"", WS_POPUP | WS_VISIBLE, 0, 0, 160, 120, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    record_.width = 160;
    record_.height = 120;
    record_.window = window_;
  }
  void TearDown() override {
    if (scene_ != nullptr) scene_->Release();
    if (camera_ != nullptr) camera_->Release();
    if (view_ != nullptr) view_->Release();
    if (device_ != nullptr) main_->ReleaseDevice(&device_);
    if (main_ != nullptr) main_->Release();
    if (window_ != nullptr) DestroyWindow(window_);
    if (module_ != nullptr) FreeLibrary(module_);
  }
  // A device on the window (record_).
  void MakeDevice() { ASSERT_EQ(main_->CreateDevice(&device_, &record_, nullptr), 0); }
  // The device, a view of the window, a scene graph and a camera three
  // units in front of the origin looking at it, sized to the window; the
  // scene gets neither view nor camera yet. TearDown lets them go (a test
  // that releases one earlier sets it to null).
  void MakeScene() {
    ASSERT_NO_FATAL_FAILURE(MakeDevice());
    ASSERT_EQ(device_->CreateView(&view_, &record_, T3dDeviceOptions{}), 0);
    ASSERT_EQ(device_->CreateSceneGraph(&scene_), 0);
    ASSERT_EQ(device_->CreateCamera(&camera_, 0), 0);
    camera_->SetPosition(0, 0, -3, 0);
    camera_->SetTargetPosition(0, 0, 0);
    ASSERT_EQ(camera_->SetSize(record_.width, record_.height), 0);
  }
  // The scene draws `content` into the view through the camera, over the background.
  void ShowContent(I3dBase* content, float r, float g, float b, float a) {
    device_->Lock();
    scene_->SetView(view_);
    scene_->SetCamera(camera_);
    scene_->SetBackgroundColor(r, g, b, a);
    scene_->SetContent(content);
    device_->Unlock();
  }
  // A 2 x 2 sprite with the texture (it takes the caller's reference) in
  // the middle of the window over black: the colours half a unit above and
  // below its centre.
  void ExpectUpperAndLowerHalf(I3dTexture* texture, unsigned upper, unsigned lower) {
    I3dModel* sprite = nullptr;
    ASSERT_EQ(device_->CreateSpriteModel(&sprite, 2.0f, 2.0f), 0);
    ASSERT_EQ(sprite->SetTexture(texture), 0);
    texture->Release();  // the model holds it now
    ShowContent(sprite, 0, 0, 0, 0);
    ASSERT_EQ(scene_->Render(-1), 0);
    ASSERT_EQ(scene_->Present(), 0);
    C3dScreenPoint up{}, down{};
    camera_->ProjectToScreen(0, 0.5f, 0, &up);
    camera_->ProjectToScreen(0, -0.5f, 0, &down);
    EXPECT_TRUE(Near(WindowPixel(window_, static_cast<int>(up.x), static_cast<int>(up.y)), upper))
        << std::hex << WindowPixel(window_, static_cast<int>(up.x), static_cast<int>(up.y));
    EXPECT_TRUE(Near(WindowPixel(window_, static_cast<int>(down.x), static_cast<int>(down.y)), lower))
        << std::hex << WindowPixel(window_, static_cast<int>(down.x), static_cast<int>(down.y));
    sprite->Release();
  }
  HMODULE module_ = nullptr;
  I3dMainInterface* main_ = nullptr;
  HWND window_ = nullptr;
  T3dPresentation record_;
  I3dDevice* device_ = nullptr;
  I3dView* view_ = nullptr;
  I3dSceneGraph* scene_ = nullptr;
  I3dCamera* camera_ = nullptr;
};

TEST(Ov3dEntry, OnlyTheOneVersionIsHandedOutAndANullOutIsRefused) {
  HMODULE m = LoadLibraryW(L"OV3d_PresentationLayer.dll");
  ASSERT_NE(m, nullptr) << "a built-in module, found by its bare name";
  auto get = reinterpret_cast<PFN_Get3dMainInterface>(GetProcAddress(m, "Get3dMainInterface"));
  ASSERT_NE(get, nullptr);
  I3dMainInterface* main = reinterpret_cast<I3dMainInterface*>(1);
  EXPECT_NE(get(0x20000, &main), 0);
  EXPECT_EQ(main, nullptr);
  EXPECT_NE(get(ov3d::kInterfaceVersion, nullptr), 0);
  ASSERT_EQ(get(ov3d::kInterfaceVersion, &main), 0);
  EXPECT_EQ(main->GetVersion(), ov3d::kInterfaceVersion);
  main->Release();
  FreeLibrary(m);
}

TEST_F(Ov3d, HardwareQueriesNameMesasRenderer) {
  const sonvera::opengl::RendererFacts facts = sonvera::opengl::QueryRendererFacts();
  wchar_t name[128] = {};
  int software = -1;
  ASSERT_EQ(main_->GetRendererName(name, 128, &software), 0);
  std::string narrow;
  for (const wchar_t* p = name; *p; ++p) narrow += static_cast<char>(*p);
  EXPECT_EQ(narrow, facts.renderer.substr(0, 127));
  EXPECT_FALSE(narrow.empty());
  EXPECT_EQ(software, facts.software ? 1 : 0);
  // Mesa's software renderers draw from the machine's memory: far more than 128 MiB.
  uint64_t bytes = 0;
  EXPECT_EQ(main_->GetVideoMemory(&bytes), facts.videoMemoryBytes);
  EXPECT_EQ(bytes, facts.videoMemoryBytes);
  EXPECT_EQ(main_->QueryCapability(2, 0) == 0, facts.nonPowerOfTwoTextures && facts.framebufferObjects);
  EXPECT_EQ(main_->QueryShaderCapability(2, 0) == 0, facts.shaders);
  EXPECT_EQ(main_->FinalCheck() == 0, facts.major >= 2);
  EXPECT_NE(main_->QueryCapability(7, 0), 0) << "an unknown query is never answered as supported";
  // A short buffer gets the name's head, terminated.
  wchar_t small[4] = {1, 1, 1, 1};
  main_->GetRendererName(small, 4, nullptr);
  EXPECT_EQ(small[3], 0);
}

TEST_F(Ov3d, DevicesNeedAnInitialisedLibraryAndALiveWindow) {
  I3dDevice* device = reinterpret_cast<I3dDevice*>(1);
  T3dPresentation none = record_;
  none.window = nullptr;
  EXPECT_NE(main_->CreateDevice(&device, &none, nullptr), 0);
  EXPECT_EQ(device, nullptr);
  HWND gone = CreateWindowExW(0, PlainClass(), L"", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  none.window = gone;
  EXPECT_NE(main_->CreateDevice(&device, &none, nullptr), 0);
  EXPECT_EQ(device, nullptr);

  auto get = reinterpret_cast<PFN_Get3dMainInterface>(GetProcAddress(module_, "Get3dMainInterface"));
  I3dMainInterface* fresh = nullptr;
  ASSERT_EQ(get(ov3d::kInterfaceVersion, &fresh), 0);
  EXPECT_NE(fresh->CreateDevice(&device, &record_, nullptr), 0) << "not initialised";
  fresh->Release();

  ASSERT_EQ(main_->CreateDevice(&device, &record_, nullptr), 0);
  T3dPresentation back;
  ASSERT_EQ(device->GetPresentation(&back), 0);
  EXPECT_EQ(back.window, window_);
  EXPECT_EQ(back.width, 160);
  EXPECT_EQ(main_->ReleaseDevice(&device), 0);
  EXPECT_EQ(device, nullptr);
}

// A scene of two coloured sprites in front of the camera, drawn and
// presented: the window shows the background and each sprite where the
// camera projects it; a pick ray through a sprite's point hits that one.
TEST_F(Ov3d, ASceneGraphDrawsItsSpritesIntoTheWindow) {
  ASSERT_NO_FATAL_FAILURE(MakeScene());

  I3dBase* group = nullptr;
  ASSERT_EQ(device_->CreateGroupNode(&group), 0);
  I3dModel* red = nullptr;
  I3dModel* green = nullptr;
  ASSERT_EQ(device_->CreateSpriteModel(&red, 0.5f, 0.5f), 0);
  ASSERT_EQ(device_->CreateSpriteModel(&green, 0.5f, 0.5f), 0);
  red->SetColor(1, 0, 0, 1);
  red->SetPosition(-0.7f, 0, 0, 0);
  green->SetColor(0, 1, 0, 1);
  green->SetPosition(0.7f, 0.3f, 0, 0);
  red->SetUserValue(11);
  green->SetUserValue(22);
  ASSERT_EQ(group->AddChild(red), 0);
  ASSERT_EQ(group->AddChild(green), 0);
  EXPECT_NE(group->AddChild(red), 0) << "a node hangs under one parent";
  EXPECT_EQ(group->GetChildCount(), 2);
  EXPECT_EQ(group->GetChild(1), green);
  EXPECT_EQ(group->GetChild(2), nullptr);
  EXPECT_EQ(red->IsActive(), 1);

  device_->Lock();
  ASSERT_EQ(scene_->SetView(view_), 0);
  scene_->SetCamera(camera_);
  scene_->SetBackgroundColor(0, 0, 1, 0);
  ASSERT_EQ(scene_->SetContent(group), 0);
  device_->Unlock();

  ASSERT_EQ(scene_->Render(-1), 0);
  ASSERT_EQ(scene_->Present(), 0);
  EXPECT_NE(scene_->Present(), 0) << "nothing drawn since the last present";

  C3dScreenPoint r{}, g{};
  camera_->ProjectToScreen(-0.7f, 0, 0, &r);
  camera_->ProjectToScreen(0.7f, 0.3f, 0, &g);
  ASSERT_TRUE(r.visible && g.visible);
  EXPECT_LT(r.x, 80);
  EXPECT_GT(g.x, 80);
  EXPECT_LT(g.y, 60) << "+Y is up on the screen";
  EXPECT_TRUE(Near(WindowPixel(window_, 5, 5), 0x0000FF)) << std::hex << WindowPixel(window_, 5, 5);
  EXPECT_TRUE(Near(WindowPixel(window_, static_cast<int>(r.x), static_cast<int>(r.y)), 0xFF0000))
      << std::hex << WindowPixel(window_, static_cast<int>(r.x), static_cast<int>(r.y));
  EXPECT_TRUE(Near(WindowPixel(window_, static_cast<int>(g.x), static_cast<int>(g.y)), 0x00FF00));
  CLirumPanoramaSnapshot frame;
  ASSERT_EQ(scene_->ReadFrame(&frame), 0);
  EXPECT_EQ(frame.width, 160);
  EXPECT_TRUE(Near(frame.PixelAt(static_cast<int>(r.x), static_cast<int>(r.y)), 0xFF0000));

  C3dVector origin, direction;
  ASSERT_EQ(camera_->PickRay(g.x, g.y, &origin, &direction), 0);
  float distance = 0;
  I3dBase* hit = nullptr;
  ASSERT_EQ(group->HitTest(origin, direction, &distance, &hit), 0);
  EXPECT_EQ(hit->GetUserValue(), 22);
  EXPECT_NEAR(distance, Length(C3dVector{0.7f, 0.3f, 0} - origin), 0.3f);
  camera_->PickRay(80, 110, &origin, &direction);
  EXPECT_NE(group->HitTest(origin, direction, &distance, &hit), 0) << "nothing under the lower middle";

  // A hidden sprite is neither drawn nor hit.
  green->SetVisible(0);
  EXPECT_EQ(green->IsShown(), 0);
  ASSERT_EQ(scene_->Render(-1), 0);
  ASSERT_EQ(scene_->Present(), 0);
  EXPECT_TRUE(Near(WindowPixel(window_, static_cast<int>(g.x), static_cast<int>(g.y)), 0x0000FF));
  camera_->PickRay(g.x, g.y, &origin, &direction);
  EXPECT_NE(group->HitTest(origin, direction, &distance, &hit), 0);

  scene_->Release();
  scene_ = nullptr;
  EXPECT_EQ(red->IsActive(), 1) << "still under its group, which the caller holds";
  red->Release();
  green->Release();
  group->Release();
}

// A textured sprite: a 32-bit bitmap behind its 40-byte header, bottom-up,
// shows upright; a bitmap whose header does not match is refused.
TEST_F(Ov3d, TexturesComeFromBitmapsInMemory) {
  ASSERT_NO_FATAL_FAILURE(MakeScene());
  std::vector<unsigned char> dib(40 + 4 * 4 * 4, 0);
  int32_t v = 40;
  std::memcpy(dib.data(), &v, 4);
  v = 4;
  std::memcpy(dib.data() + 4, &v, 4);
  std::memcpy(dib.data() + 8, &v, 4);
  uint16_t planes = 1, bits = 32;
  std::memcpy(dib.data() + 12, &planes, 2);
  std::memcpy(dib.data() + 14, &bits, 2);
  // Bottom-up: memory rows 0 and 1 are the lower half (yellow), 2 and 3 the upper (white).
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      unsigned char* p = dib.data() + 40 + (y * 4 + x) * 4;
      p[0] = y < 2 ? 0 : 255;
      p[1] = 255;
      p[2] = 255;
      p[3] = 255;
    }
  I3dTexture* texture = nullptr;
  EXPECT_NE(device_->CreateTextureFromMemory(4, 4, &texture, dib.data(), dib.size() - 1), 0) << "too few bytes";
  EXPECT_NE(device_->CreateTextureFromMemory(5, 4, &texture, dib.data(), dib.size()), 0) << "size mismatch";
  ASSERT_EQ(device_->CreateTextureFromMemory(4, 4, &texture, dib.data(), dib.size()), 0);
  EXPECT_EQ(texture->GetWidth(), 4);

  ExpectUpperAndLowerHalf(texture, 0xFFFFFF, 0xFFFF00);
}

// A 32-bit bitmap behind its 40-byte header, every pixel (b, g, r, a) from
// `pixel` (x from the left, y from the bottom, as the rows are stored).
template <class Pixel>
std::vector<unsigned char> Dib(int side, Pixel pixel) {
  std::vector<unsigned char> dib(40 + side * side * 4, 0);
  const int32_t header[3] = {40, side, side};
  std::memcpy(dib.data(), header, sizeof header);
  const uint16_t planes = 1, bits = 32;
  std::memcpy(dib.data() + 12, &planes, 2);
  std::memcpy(dib.data() + 14, &bits, 2);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) pixel(x, y, dib.data() + 40 + (y * side + x) * 4);
  return dib;
}

// A textured sprite blends over what lies behind it by its texture's
// alpha: the half-transparent left half mixes white into the red behind,
// the transparent right half leaves the red (and its depth) untouched, so
// a sprite drawn later further back still shows through it.
TEST_F(Ov3d, TexturesBlendByTheirAlphaOverWhatLiesBehind) {
  ASSERT_NO_FATAL_FAILURE(MakeScene());
  const std::vector<unsigned char> dib = Dib(8, [](int x, int, unsigned char* p) {
    p[0] = p[1] = p[2] = 255;
    p[3] = x < 4 ? 128 : 0;
  });
  I3dTexture* texture = nullptr;
  ASSERT_EQ(device_->CreateTextureFromMemory(8, 8, &texture, dib.data(), dib.size()), 0);
  I3dBase* group = nullptr;
  ASSERT_EQ(device_->CreateGroupNode(&group), 0);
  I3dModel* red = nullptr;
  I3dModel* glass = nullptr;
  I3dModel* green = nullptr;
  ASSERT_EQ(device_->CreateSpriteModel(&red, 4.0f, 0.6f), 0);
  ASSERT_EQ(device_->CreateSpriteModel(&glass, 2.0f, 2.0f), 0);
  ASSERT_EQ(device_->CreateSpriteModel(&green, 0.4f, 0.4f), 0);
  red->SetColor(1, 0, 0, 1);
  red->SetPosition(0, 0, 1, 0);
  glass->SetTexture(texture);
  texture->Release();
  green->SetColor(0, 1, 0, 1);
  green->SetPosition(0.5f, -0.6f, 0.5f, 0);
  group->AddChild(red);
  group->AddChild(glass);
  group->AddChild(green);
  ShowContent(group, 0, 0, 0, 0);
  ASSERT_EQ(scene_->Render(-1), 0);
  CLirumPanoramaSnapshot frame;
  ASSERT_EQ(scene_->ReadFrame(&frame), 0);
  auto at = [&](float x, float y, float z) {
    C3dScreenPoint p{};
    camera_->ProjectToScreen(x, y, z, &p);
    return frame.PixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
  };
  EXPECT_TRUE(Near(at(-0.5f, 0, 0), 0xFF8080, 4)) << "half white over red: " << std::hex << at(-0.5f, 0, 0);
  EXPECT_TRUE(Near(at(0.5f, 0, 0), 0xFF0000)) << "the transparent half hid the red: " << std::hex << at(0.5f, 0, 0);
  EXPECT_TRUE(Near(at(-0.5f, 0.7f, 0), 0x808080, 4)) << "half white over black: " << std::hex << at(-0.5f, 0.7f, 0);
  EXPECT_TRUE(Near(at(0.5f, -0.6f, 0.5f), 0x00FF00)) << "behind the transparent half: " << std::hex
                                                      << at(0.5f, -0.6f, 0.5f);
  red->Release();
  glass->Release();
  green->Release();
  group->Release();
}

// Instances drawn through an effect whose pixel shader has the centre-dot
// branch carry the dot: (k, k, 1) with k = 1 - 0.2 x alpha at the centre,
// fading out within sqrt(bound) x the width; beyond it the tinted texture.
// An effect without the branch draws no dot.
TEST_F(Ov3d, InstancesCarryTheEffectsCentreDot) {
  ASSERT_NO_FATAL_FAILURE(MakeDevice());
  I3dDevice* device = device_;
  struct Case {
    const char* effect;
    unsigned centre;
  };
  const Case cases[] = {
      {"float4 PS(VS_OUT i) : COLOR {\n  float q = 0;\n  if (q < 0.0005) { return 0; }\n}\n"
       "technique TShader_Instancing { pass P0 { } }\n",
       0xCCCCFF},
      {"technique TShader_Instancing { pass P0 { } }\n", 0xFF0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effect);
    const std::vector<unsigned char> dib = Dib(8, [](int, int, unsigned char* p) { p[0] = p[1] = p[2] = p[3] = 255; });
    I3dTexture* texture = nullptr;
    ASSERT_EQ(device->CreateTextureFromMemory(8, 8, &texture, dib.data(), dib.size()), 0);
    I3dView* view = nullptr;
    ASSERT_EQ(device->CreateView(&view, &record_, T3dDeviceOptions{}), 0);
    I3dInstanceScene* scene = nullptr;
    ASSERT_EQ(device->CreateInstanceScene(&scene), 0);
    I3dCamera* camera = nullptr;
    device->CreateCamera(&camera, 0);
    camera->SetPosition(0, 0, -3, 0);
    camera->SetSize(160, 120);
    I3dModel* unit = nullptr;
    ASSERT_EQ(device->CreateSpriteModel(&unit, 6.0f, 6.0f), 0);
    ASSERT_EQ(scene->SetContent(unit, texture), 0);
    texture->Release();
    I3dBase* instance = nullptr;
    ASSERT_EQ(device->CreateInstance(unit, &instance), 0);
    instance->SetColor(1, 0, 0, 1);
    ASSERT_EQ(scene->AddInstance(instance), 0);
    I3dEffect* effect = nullptr;
    ASSERT_EQ(device->CreateEffect(c.effect, &effect), 0);
    ASSERT_EQ(scene->SetEffect(effect), 0);
    effect->Release();
    scene->SetView(view);
    scene->SetCamera(camera);
    scene->SetBackgroundColor(0, 0, 0, 0);
    ASSERT_EQ(scene->Render(-1), 0);
    CLirumPanoramaSnapshot frame;
    ASSERT_EQ(scene->ReadFrame(&frame), 0);
    C3dScreenPoint centre{}, edge{};
    camera->ProjectToScreen(0, 0, 0, &centre);
    // The dot's radius is sqrt(0.0005) x 6 m = 0.134 m: 0.3 m off lies outside it.
    camera->ProjectToScreen(0.3f, 0, 0, &edge);
    const int cx = static_cast<int>(centre.x), cy = static_cast<int>(centre.y);
    EXPECT_TRUE(Near(frame.PixelAt(cx, cy), c.centre, 12)) << std::hex << frame.PixelAt(cx, cy);
    EXPECT_TRUE(Near(frame.PixelAt(static_cast<int>(edge.x), static_cast<int>(edge.y)), 0xFF0000))
        << std::hex << frame.PixelAt(static_cast<int>(edge.x), static_cast<int>(edge.y));
    instance->Release();
    unit->Release();
    scene->Release();
    camera->Release();
    view->Release();
  }
}

// A picture file made by ImageMagick (the upper half red, the lower half
// green, PNG) becomes a texture of the asked size; a missing file none.
TEST_F(Ov3d, TexturesComeFromPictureFiles) {
  ASSERT_NO_FATAL_FAILURE(MakeScene());
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "ov3d-picture-test.png";
  const auto made = sonvera::testing::RunTool({"convert", "-size", "20x10", "xc:#FF0000", "-size", "20x10", "xc:#00FF00",
                                               "-append", "-type", "TrueColorAlpha", file.string()});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  I3dTexture* texture = nullptr;
  EXPECT_NE(device_->LoadTextureFile(8, 8, &texture, nullptr, (file.wstring() + L".missing").c_str()), 0);
  EXPECT_EQ(texture, nullptr);
  ASSERT_EQ(device_->LoadTextureFile(64, 32, &texture, nullptr, file.wstring().c_str()), 0);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetWidth(), 64);
  EXPECT_EQ(texture->GetHeight(), 32);
  ExpectUpperAndLowerHalf(texture, 0xFF0000, 0x00FF00);
  std::filesystem::remove(file);
}

// A lost device refuses frames until it is reset; the reset makes the
// view's context anew and the textures come back with it.
TEST_F(Ov3d, ALostDeviceDrawsAgainAfterAReset) {
  ASSERT_NO_FATAL_FAILURE(MakeScene());
  scene_->SetView(view_);
  scene_->SetBackgroundColor(1, 0, 0, 0);
  ASSERT_EQ(scene_->Render(-1), 0);
  ASSERT_EQ(scene_->Present(), 0);
  EXPECT_TRUE(Near(WindowPixel(window_, 10, 10), 0xFF0000));

  EXPECT_EQ(device_->IsLost(), 0);
  device_->MarkLost();
  EXPECT_NE(device_->IsLost(), 0);
  scene_->SetBackgroundColor(0, 1, 0, 0);
  EXPECT_EQ(scene_->Render(-1), ov3d::kDeviceLost);
  EXPECT_NE(scene_->Present(), 0);
  EXPECT_TRUE(Near(WindowPixel(window_, 10, 10), 0xFF0000)) << "nothing drawn while lost";
  ASSERT_EQ(device_->Reset(), 0);
  EXPECT_EQ(device_->IsLost(), 0);
  ASSERT_EQ(scene_->Render(-1), 0);
  ASSERT_EQ(scene_->Present(), 0);
  EXPECT_TRUE(Near(WindowPixel(window_, 10, 10), 0x00FF00));

  // A view_ whose window went loses the device_ at its next frame.
  DestroyWindow(window_);
  window_ = nullptr;
  EXPECT_EQ(scene_->Render(-1), ov3d::kDeviceLost);
  EXPECT_NE(device_->IsLost(), 0);
}

// A scene's own drawing runs inside the frame with the context current and
// hears when the context is new (first frame, after a reset).
struct CQuadDrawer : I3dFrameDrawer {
  std::vector<bool> news;
  void DrawFrame(const C3dCamera& camera, int width, int height, bool newContext) override {
    news.push_back(newContext);
    const C3dQuad quad{{0, 0, 0}, 0.5f, 0xFFFF00, false};
    Draw3dQuads(camera, width, height, 0x102030, &quad, 1);
  }
};

TEST_F(Ov3d, AFrameDrawerDrawsIntoTheFrameAndHearsOfNewContexts) {
  ASSERT_NO_FATAL_FAILURE(MakeScene());
  scene_->SetView(view_);
  CQuadDrawer drawer;
  ASSERT_EQ(scene_->SetFrameDrawer(&drawer, 0), 0);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(scene_->Render(-1), 0);
    ASSERT_EQ(scene_->Present(), 0);
  }
  EXPECT_TRUE(Near(WindowPixel(window_, 80, 60), 0xFFFF00)) << std::hex << WindowPixel(window_, 80, 60);
  EXPECT_TRUE(Near(WindowPixel(window_, 2, 2), 0x102030));
  CLirumPanoramaSnapshot frame;
  EXPECT_NE(scene_->ReadFrame(&frame), 0) << "frames are not kept when asked not to";
  device_->MarkLost();
  device_->Reset();
  ASSERT_EQ(scene_->Render(-1), 0);
  ASSERT_EQ(scene_->Present(), 0);
  EXPECT_EQ(drawer.news, (std::vector<bool>{true, false, true}));
  scene_->SetFrameDrawer(nullptr, 1);
}

// The lit pixels of a frame (any channel above the half) and their box.
struct CLitBox {
  int count = 0, left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  unsigned brightest = 0;
};
CLitBox LitBox(const CLirumPanoramaSnapshot& frame) {
  CLitBox box;
  int best = -1;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) {
      const unsigned c = frame.PixelAt(x, y);
      const int sum = static_cast<int>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF));
      if (((c >> 16) & 0xFF) < 128 && ((c >> 8) & 0xFF) < 128 && (c & 0xFF) < 128) continue;
      ++box.count;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
      if (sum > best) {
        best = sum;
        box.brightest = c;
      }
    }
  return box;
}

// The frame as a PNG for tesseract (and a person) to read.
std::string SaveFrame(const CLirumPanoramaSnapshot& frame, const std::string& name) {
  const std::string ppm = sonvera::testing::TestRoot() + "/" + name + ".ppm";
  const std::string png = sonvera::testing::ScreenshotPath(name + ".png");
  std::string data = "P6\n" + std::to_string(frame.width) + " " + std::to_string(frame.height) + "\n255\n";
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) {
      const unsigned c = frame.PixelAt(x, y);
      data += static_cast<char>((c >> 16) & 0xFF);
      data += static_cast<char>((c >> 8) & 0xFF);
      data += static_cast<char>(c & 0xFF);
    }
  FILE* f = std::fopen(ppm.c_str(), "wb");
  if (f == nullptr) return {};
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
  const auto converted = sonvera::testing::RunTool({"convert", ppm, png});
  std::remove(ppm.c_str());
  return converted.exitCode == 0 ? png : std::string();
}

// A text node shows its text where its node lies (its left end there, its
// middle height there), in its colour, cut with the ellipsis at its
// maximum width, moves with its node, hides, and leaves the scene when
// its last reference goes.
TEST_F(Ov3d, TextNodesShowTheirTextWhereTheyLieUntilReleased) {
  DestroyWindow(window_);
  window_ = CreateWindowExW(0, PlainClass(), L"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 120, nullptr, nullptr, nullptr,
                            nullptr);
  ASSERT_NE(window_, nullptr);
  record_.width = 400;
  record_.window = window_;
  ASSERT_NO_FATAL_FAILURE(MakeScene());
  I3dBase* group = nullptr;
  ASSERT_EQ(device_->CreateGroupNode(&group), 0);
  EXPECT_NE(device_->CreateText(nullptr), 0);
  I3dText* text = nullptr;
  ASSERT_EQ(device_->CreateText(&text), 0);
  ASSERT_NE(text, nullptr);
  ASSERT_NE(text->GetNode(), nullptr);
  device_->Lock();
  ASSERT_EQ(text->SetText(L"Sonvera 42", L"...", 0), 0);
  text->SetFontSize(-32);
  text->SetFont(L"DejaVu Sans");
  text->SetPosition(-1.5f, 0, 0, 0);
  ASSERT_EQ(group->AddChild(text->GetNode()), 0);
  scene_->SetView(view_);
  scene_->SetCamera(camera_);
  scene_->SetBackgroundColor(0, 0, 0, 1);
  scene_->SetContent(group);
  device_->Unlock();

  auto draw = [&] {
    CLirumPanoramaSnapshot frame;
    EXPECT_EQ(scene_->Render(-1), 0);
    EXPECT_EQ(scene_->Present(), 0);
    EXPECT_EQ(scene_->ReadFrame(&frame), 0);
    return frame;
  };
  CLirumPanoramaSnapshot frame = draw();
  ASSERT_FALSE(frame.IsEmpty());
  const std::string png = SaveFrame(frame, "ov3d_text_node");
  ASSERT_FALSE(png.empty());
  const sonvera::testing::OcrText read = sonvera::testing::ReadPictureText(png, 0, 0, 0, 0, {7, 300});
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_TRUE(sonvera::testing::TextShows(read.text, "Sonvera 42")) << read.text;

  C3dScreenPoint at{};
  camera_->ProjectToScreen(-1.5f, 0, 0, &at);
  CLitBox box = LitBox(frame);
  ASSERT_GT(box.count, 50);
  EXPECT_NEAR(box.left, at.x, 4) << "the text starts at its node";
  EXPECT_NEAR((box.top + box.bottom) / 2.0, at.y, 6) << "the text's middle lies at its node";
  EXPECT_GE(box.bottom - box.top, 18) << "letters of 32 pixels";
  int drawnWidth = 0, drawnHeight = 0;
  text->GetDrawnSize(&drawnWidth, &drawnHeight);
  EXPECT_NEAR(box.right - box.left, drawnWidth, 6);
  EXPECT_GE(drawnHeight, 32);

  // Moved, in its colour, cut at 120 pixels.
  device_->Lock();
  text->SetPosition(0.3f, 0.25f, 0, 0);
  text->SetColor(1, 0, 0, 1);
  text->SetText(L"Sonvera 42 and a much longer line", L"...", 120);
  device_->Unlock();
  frame = draw();
  C3dScreenPoint moved{};
  camera_->ProjectToScreen(0.3f, 0.25f, 0, &moved);
  box = LitBox(frame);
  ASSERT_GT(box.count, 20);
  EXPECT_NEAR(box.left, moved.x, 4) << "the text follows its node";
  EXPECT_NEAR((box.top + box.bottom) / 2.0, moved.y, 6);
  EXPECT_LT(moved.y, at.y - 10) << "the node went up";
  EXPECT_LE(box.right - box.left + 1, 120) << "cut at its maximum width";
  text->GetDrawnSize(&drawnWidth, nullptr);
  EXPECT_LE(drawnWidth, 120);
  EXPECT_GT(drawnWidth, 60);
  EXPECT_GT((box.brightest >> 16) & 0xFF, 200u) << std::hex << box.brightest;
  EXPECT_LT(box.brightest & 0xFFFF, 0x4040u) << "red letters" << std::hex << box.brightest;

  text->SetVisible(0);
  EXPECT_EQ(LitBox(draw()).count, 0) << "a hidden text is not drawn";
  text->SetVisible(1);
  EXPECT_GT(LitBox(draw()).count, 20);

  // The last reference: the text leaves its group and the frame.
  EXPECT_EQ(group->GetChildCount(), 1);
  device_->Lock();
  text->Release();
  device_->Unlock();
  EXPECT_EQ(group->GetChildCount(), 0);
  EXPECT_EQ(LitBox(draw()).count, 0) << "a released text is gone";

  group->Release();
}

TEST_F(Ov3d, CameraMathsFollowSizeAndTarget) {
  ASSERT_NO_FATAL_FAILURE(MakeDevice());
  ASSERT_EQ(device_->CreateCamera(&camera_, 0), 0);
  EXPECT_NE(camera_->SetSize(0, 10), 0);
  EXPECT_NE(camera_->SetProjection(45, 1, 1, 0.5f), 0) << "far before near";
  ASSERT_EQ(camera_->SetSize(200, 100), 0);
  EXPECT_FLOAT_EQ(camera_->GetMaths().GetAspect(), 2.0f);
  camera_->SetPosition(0, 0, -3, 0);
  camera_->GetTarget()->SetPosition(1, 0, 0, 0);
  C3dScreenPoint p{};
  camera_->ProjectToScreen(1, 0, 0, &p);
  EXPECT_NEAR(p.x, 100, 0.01);
  EXPECT_NEAR(p.y, 50, 0.01);
  EXPECT_EQ(camera_->IsInView(1, 0, 0), 1);
  EXPECT_EQ(camera_->IsInView(0, 0, -6), 0) << "behind the camera";
}

}  // namespace

namespace {

// A file of the given text in the temporary folder, removed with the object.
struct CTempFile {
  explicit CTempFile(const std::string& name, const std::string& text = std::string(), bool write = true)
      : path(std::filesystem::temp_directory_path() / ("ov3d-" + std::to_string(getpid()) + "-" + name)) {
    if (!write) return;
    FILE* f = std::fopen(path.string().c_str(), "wb");
    if (f != nullptr) {
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
  }
  ~CTempFile() { std::filesystem::remove(path); }
  std::filesystem::path path;
};

// A right triangle over the lower left half of the square from (-1, -1)
// to (1, 1), its texture coordinates those of the square.
const char kTriangleModel[] =
    "# a test model\n"
    "ovm 1\n"
    "vertices 3\n"
    "-1 -1 0  0 1\n"
    " 1 -1 0  1 1\n"
    "-1  1 0  0 0\n"
    "triangles 1\n"
    "0 1 2\n";

}  // namespace

// The model text: what reads, and what is refused with kBadModel and no
// mesh (counts out of bounds or not matching the lines, indices beyond the
// vertices, numbers that are not finite, a wrong header, text left over).
TEST(Ov3dModelFile, TextsAreReadOrRefusedWithoutAMesh) {
  struct Case {
    const char* text;
    int result;
    size_t vertices, triangles;
  };
  const Case cases[] = {
      {kTriangleModel, ov3d::kOk, 3, 1},
      {"ovm 1 vertices 4 0 0 0 0 0 1 0 0 1 0 1 1 0 1 1 0 1 0 0 1 triangles 2 0 1 2 0 2 3", ov3d::kOk, 4, 2},
      {"ovm 1\r\nvertices 3\r\n-1e0 0 0 0 0\r\n1 0 0 +1 0\r\n0 1 0 .5 1 # tip\r\ntriangles 1\r\n2 1 0\r\n", ov3d::kOk, 3, 1},
      {"", ov3d::kBadModel, 0, 0},
      {"obj 1 vertices 3 0 0 0 0 0 1 0 0 0 0 0 1 0 0 0 triangles 1 0 1 2", ov3d::kBadModel, 0, 0},
      {"ovm 2 vertices 3 0 0 0 0 0 1 0 0 0 0 0 1 0 0 0 triangles 1 0 1 2", ov3d::kBadModel, 0, 0},
      {"ovm 1 vertices 0 triangles 1 0 1 2", ov3d::kBadModel, 0, 0},
      {"ovm 1 vertices -3 0 0 0 0 0", ov3d::kBadModel, 0, 0},
      {"ovm 1 vertices 65537", ov3d::kBadModel, 0, 0},
      {"ovm 1 vertices 18446744073709551617", ov3d::kBadModel, 0, 0},
      {"ovm 1 vertices 3 0 0 0 0 0 1 0 0 0 0 triangles 1 0 1 2", ov3d::kBadModel, 0, 0},
      {"ovm 1 vertices 3 0 0 0 0 0 1 0 0 0 0 0 1 0 0 0 triangles 2 0 1 2", ov3d::kBadModel, 0, 0},
      {"ovm 1 vertices 3 0 0 0 0 0 1 0 0 0 0 0 1 0 0 0 triangles 131073", ov3d::kBadModel, 0, 0},
      {"ovm 1 vertices 3 0 0 0 0 0 1 0 0 0 0 0 1 0 0 0 triangles 1 0 1 3", ov3d::kBadModel, 0, 0},
      {"ovm 1 vertices 3 0 0 0 0 0 1 0 0 0 0 0 1 0 0 0 triangles 1 0 1 -1", ov3d::kBadModel, 0, 0},
      {"ovm 1 vertices 3 0 0 0 0 0 1 0 0 0 0 0 1 0 0 0 triangles 1 0 1 4294967296", ov3d::kBadModel, 0, 0},
      {"ovm 1 vertices 3 nan 0 0 0 0 1 0 0 0 0 0 1 0 0 0 triangles 1 0 1 2", ov3d::kBadModel, 0, 0},
      {"ovm 1 vertices 3 0 0 0 0 0 1e39 0 0 0 0 0 1 0 0 0 triangles 1 0 1 2", ov3d::kBadModel, 0, 0},
      {"ovm 1 vertices 3 0 0 0 0 0 1,5 0 0 0 0 0 1 0 0 0 triangles 1 0 1 2", ov3d::kBadModel, 0, 0},
      {"ovm 1 vertices 3 0 0 0 0 0 1 0 0 0 0 0 1 0 0 0 triangles 1 0 1 2 3", ov3d::kBadModel, 0, 0},
  };
  for (const Case& c : cases) {
    C3dMesh mesh;
    mesh.vertices.resize(1);  // what was there before goes
    std::string why;
    EXPECT_EQ(ov3d::ParseModelText(c.text, mesh, &why), c.result) << c.text;
    EXPECT_EQ(mesh.vertices.size(), c.vertices) << c.text;
    EXPECT_EQ(mesh.triangles.size(), c.triangles) << c.text;
    EXPECT_EQ(why.empty(), c.result == ov3d::kOk) << c.text << ": " << why;
  }
  C3dMesh mesh;
  ASSERT_EQ(ov3d::ParseModelText(kTriangleModel, mesh), ov3d::kOk);
  EXPECT_FLOAT_EQ(mesh.vertices[2].y, 1.0f);
  EXPECT_FLOAT_EQ(mesh.vertices[1].u, 1.0f);
  EXPECT_EQ(mesh.triangles[0][2], 2u);
}

// Through the device: a good file gives a model, a picture named beside it
// goes on it; a missing model or picture file gives kFailed, a damaged
// one kBadModel, and neither hands out a model.
TEST_F(Ov3d, ModelFilesLoadOrFailWithTheirCode) {
  ASSERT_NO_FATAL_FAILURE(MakeDevice());
  CTempFile good("good.ovm", kTriangleModel), damaged("damaged.ovm", "ovm 1\nvertices 3\n0 0 0 0 0\ntriangles 1\n0 1 2\n"),
      badIndex("index.ovm", "ovm 1 vertices 3 0 0 0 0 0 1 0 0 0 0 0 1 0 0 0 triangles 1 0 1 7"),
      empty("empty.ovm", ""), missing("missing.ovm", "", false), picture("picture.png", "", false);
  const auto made = sonvera::testing::RunTool({"convert", "-size", "8x8", "xc:#FF0000", picture.path.string()});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  struct Case {
    const std::filesystem::path* model;
    const wchar_t* texture;
    int result;
  };
  const std::wstring pictureName = picture.path.wstring(), missingPicture = pictureName + L".missing";
  const Case cases[] = {
      {&good.path, nullptr, ov3d::kOk},
      {&good.path, pictureName.c_str(), ov3d::kOk},
      {&good.path, missingPicture.c_str(), ov3d::kFailed},
      {&missing.path, nullptr, ov3d::kFailed},
      {&missing.path, pictureName.c_str(), ov3d::kFailed},
      {&damaged.path, nullptr, ov3d::kBadModel},
      {&badIndex.path, pictureName.c_str(), ov3d::kBadModel},
      {&empty.path, nullptr, ov3d::kBadModel},
  };
  for (const Case& c : cases) {
    I3dModel* model = reinterpret_cast<I3dModel*>(this);  // must be cleared
    EXPECT_EQ(device_->LoadModel(&model, c.model->wstring().c_str(), c.texture), c.result) << c.model->string();
    if (c.result != ov3d::kOk) {
      EXPECT_EQ(model, nullptr);
      continue;
    }
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetKind(), 2);
    model->Release();
  }
  I3dModel* model = nullptr;
  EXPECT_EQ(device_->LoadModel(&model, nullptr, nullptr), ov3d::kInvalidArgument);
  EXPECT_EQ(device_->LoadModel(nullptr, good.path.wstring().c_str(), nullptr), ov3d::kInvalidArgument);
}

// A loaded model draws as its triangles with its picture on them, where
// its node is and at its scale: the triangle's half of the square shows
// the picture (upper part red, lower green), the other half the
// background. An instance of the model stays drawable by an instancing scene.
TEST_F(Ov3d, ALoadedModelDrawsItsTrianglesWithItsPicture) {
  ASSERT_NO_FATAL_FAILURE(MakeScene());
  CTempFile file("triangle.ovm", kTriangleModel), picture("halves.png", "", false);
  const auto made = sonvera::testing::RunTool({"convert", "-size", "16x8", "xc:#FF0000", "-size", "16x8", "xc:#00FF00",
                                               "-append", picture.path.string()});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  I3dModel* model = nullptr;
  ASSERT_EQ(device_->LoadModel(&model, file.path.wstring().c_str(), picture.path.wstring().c_str()), 0);
  ASSERT_NE(model, nullptr);
  model->SetScale(0.8f, 0.8f, 1, 0);
  model->SetPosition(0.1f, 0, 0, 0);
  ShowContent(model, 0, 0, 1, 1);
  ASSERT_EQ(scene_->Render(-1), 0);
  ASSERT_EQ(scene_->Present(), 0);
  auto pixel = [&](float x, float y) {
    C3dScreenPoint s{};
    camera_->ProjectToScreen(x, y, 0, &s);
    return WindowPixel(window_, static_cast<int>(s.x), static_cast<int>(s.y));
  };
  // Scene x = 0.1 + 0.8 * model x: the triangle's corners at (-0.7, -0.8),
  // (0.9, -0.8) and (-0.7, 0.8).
  EXPECT_TRUE(Near(pixel(-0.5f, 0.4f), 0xFF0000)) << std::hex << pixel(-0.5f, 0.4f);
  EXPECT_TRUE(Near(pixel(-0.5f, -0.6f), 0x00FF00)) << std::hex << pixel(-0.5f, -0.6f);
  EXPECT_TRUE(Near(pixel(0.7f, 0.6f), 0x0000FF)) << std::hex << pixel(0.7f, 0.6f);
  EXPECT_TRUE(Near(pixel(-0.9f, 0.0f), 0x0000FF)) << std::hex << pixel(-0.9f, 0.0f);

  // Its colour tints the picture.
  device_->Lock();
  model->SetColor(0, 1, 1, 1);
  device_->Unlock();
  ASSERT_EQ(scene_->Render(-1), 0);
  ASSERT_EQ(scene_->Present(), 0);
  EXPECT_TRUE(Near(pixel(-0.5f, 0.4f), 0x000000)) << std::hex << pixel(-0.5f, 0.4f);
  EXPECT_TRUE(Near(pixel(-0.5f, -0.6f), 0x00FF00)) << std::hex << pixel(-0.5f, -0.6f);

  I3dBase* instance = nullptr;
  EXPECT_EQ(device_->CreateInstance(model, &instance), 0);
  ASSERT_NE(instance, nullptr);
  instance->Release();
  ShowContent(nullptr, 0, 0, 0, 0);
  model->Release();
}
