// The scene objects of the 3D view: the colour rule and the aura scale,
// the nodes they build of a small collection (read back through the
// presentation library), picking, visual states, camera moves, the skin
// files they read, and each kind's frame drawn through Mesa.

#include "adviser/panorama/LirumPanoramaRenderer.h"
#include "adviser/panorama/LirumPanoramaLineByPlane.h"

#include <gtest/gtest.h>

#include <array>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "adviser/panorama/tests/PanoramaDeviceTest.h"
#include "platform/opengl/Renderer.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/ExistingFile.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/user/WinUser.h"
#include "visuals/effects/EffPal.h"

namespace {

const int g_headless = setenv("SONVERA_HEADLESS", "1", 0);

class CTestData : public CLirumPanoramaDataBase {
 public:
  CLirumPanoramaSongInfo* Add(float x, float y, float z, float size, float colour) {
    auto* song = new CLirumPanoramaSongInfo(m_songs.size() + 1, nullptr, 6);
    song->SetCoordinate(0, x);
    song->SetCoordinate(1, y);
    song->SetCoordinate(2, z);
    song->SetCoordinate(3, size);
    song->SetCoordinate(4, colour);
    song->SetCoordinate(5, 1);
    m_songs.push_back(song);
    return song;
  }
  ~CTestData() override {
    for (CLirumPanoramaSongInfo* s : m_songs) s->Release();
    m_songs.clear();
  }
};

TEST(LirumPanoramaColourRule, HueWheelSectorsAndEdges) {
  struct Case {
    float value, r, g, b;
  } cases[] = {
      {0.0f, 0.9375f, 5 / 256.0f, 0.0234375f},
      {1.0f, 0.9375f, 0.0234375f, 0.9375f},
      {-1.0f, 0.9375f, 0.0234375f, 0.9375f},
      // 0.25: 90 degrees, sector 1, rest 30: down = (61440 - 30000) / 256 = 122.
      {0.25f, 122 / 256.0f, 0.9375f, 0.0234375f},
      // 0.5: 180 degrees, sector 3, rest 0.
      {0.5f, 0.0234375f, 0.9375f, 0.9375f},
      // -0.5: sector -3 (the last case), rest 0: down 240.
      {-0.5f, 0.9375f, 0.0234375f, 0.9375f},
  };
  for (const Case& c : cases) {
    const CLMColour got = LirumPanoramaColourRule(c.value, nullptr);
    EXPECT_NEAR(got.r, c.r, 1e-6) << c.value;
    EXPECT_NEAR(got.g, c.g, 1e-6) << c.value;
    EXPECT_NEAR(got.b, c.b, 1e-6) << c.value;
  }
  // A value just below 0 has a negative rest: green below 0, unclamped.
  EXPECT_LT(LirumPanoramaColourRule(-0.01f, nullptr).g, 0.0f);
}

TEST(LirumPanoramaColourRule, PaletteEntriesRunBackwards) {
  CEffPal palette(L"Palette\\LirVisPal_Farbkreis.bmp", 0);
  struct Case {
    float value;
    int entry;
  } cases[] = {{-1.0f, 767}, {0.0f, 384}, {1.0f, 0}, {5.0f, 0}, {-7.0f, 767}};
  for (const Case& c : cases) {
    const uint8_t* bgr = palette.GetColor(c.entry);
    const CLMColour got = LirumPanoramaColourRule(c.value, &palette);
    EXPECT_FLOAT_EQ(got.r, bgr[2] / 256.0f) << c.value;
    EXPECT_FLOAT_EQ(got.g, bgr[1] / 256.0f) << c.value;
    EXPECT_FLOAT_EQ(got.b, bgr[0] / 256.0f) << c.value;
  }
  // The two ends differ, so the entries above are told apart.
  const uint8_t* first = palette.GetColor(0);
  const uint8_t* last = palette.GetColor(767);
  EXPECT_TRUE(first[0] != last[0] || first[1] != last[1] || first[2] != last[2]);
}

TEST(LirumPanoramaAuraScale, TableAndInterpolation) {
  struct Case {
    int count;
    float scale;
  } cases[] = {{1, 0.5f}, {10, 0.5f}, {55, 0.4f}, {100, 0.3f}, {200, 0.275f}, {800, 0.2f},
               {12000, 0.0944444f}, {60000, 0.05f}, {70000, 0.05f}};
  for (const Case& c : cases) EXPECT_NEAR(LirumPanoramaAdaptiveAuraScale(c.count), c.scale, 1e-5) << c.count;
}

TEST(LirumPanoramaRendererList, ColourCircleFirstThenGalaxy) {
  TLirumPanoramaRendererList list;
  BuildRendererList(list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].second, L"Farbkreis");
  EXPECT_EQ(list[1].second, L"Galaxis");
  EXPECT_NE(dynamic_cast<CLMBlobCombined*>(list[0].first), nullptr);
  auto* galaxy = dynamic_cast<CLMGalaxyCombined*>(list[1].first);
  ASSERT_NE(galaxy, nullptr);
  EXPECT_EQ(galaxy->GetLastSongCount(), 0);
  EXPECT_EQ(galaxy->GetUnitModel(), nullptr);
  BuildRendererList(list);  // again: the old entries go
  EXPECT_EQ(list.size(), 2u);
  ReleaseRendererList(list);
  EXPECT_TRUE(list.empty());
}

class LirumPanoramaScenes : public PanoramaDeviceTest {
 protected:
  void SetUp() override {
    (void)g_headless;
    OpenDevice(L"LirumPanoramaScenesTest", kWidth, kHeight);
    if (!DeviceReady()) return;
    data_ = new CTestData();
    left_ = data_->Add(-0.8f, 0.0f, 0.0f, 0.0f, 0.0f);    // red
    right_ = data_->Add(0.8f, 0.2f, 0.0f, 0.0f, 0.5f);    // cyan
    far_ = data_->Add(0.0f, -0.6f, 1.5f, 1.0f, 1.0f / 3);  // 120 degrees: green
  }
  void TearDown() override {
    if (scene_ != nullptr) scene_->Release();
    if (root_ != nullptr) root_->Release();
    if (renderer_ != nullptr) {
      renderer_->ReleaseDevice(device_);
      renderer_->Release();
    }
    if (data_ != nullptr) data_->Release();
    CloseDevice();
  }
  // Installs a scene object as the view does: listener, Create, data,
  // AttachView, Relayout, and its scene drawn as layer 0 of a combined one.
  void Install(CLMGalaxy* renderer) {
    renderer_ = renderer;
    renderer_->AddRef();
    renderer_->OnSize(0, kWidth, kHeight);
    ASSERT_TRUE(renderer_->Create(device_, &scene_, &root_));
    ASSERT_NE(scene_, nullptr);
    ASSERT_NE(renderer_->GetCamera(device_), nullptr);
    renderer_->SetData(data_);
    renderer_->AttachView(device_, scene_, 0);
    renderer_->Relayout(device_);
    renderer_->Animate(device_);
  }
  bool Draw(CLirumPanoramaSnapshot& frame) {
    auto* combined = new CLMCombinedScene();
    combined->AddRef();
    bool ok = combined->InitialiseView(device_, &record_) && combined->SetLayer(device_, scene_, 0) == 0 &&
              combined->GetLayer(0) == scene_;
    combined->SetCamera(renderer_->GetCamera(device_));
    combined->SetBackgroundColor(0, 0, 0, 1);
    combined->SetWindow(window_);
    combined->Start(0);
    ok = ok && combined->Render(-1) == 0 && combined->Present() == 0 && combined->RenderToDib(&frame) == 0;
    combined->Release();
    return ok;
  }
  C3dScreenPoint Screen(const CLirumPanoramaSongInfo* song) {
    C3dScreenPoint p{};
    renderer_->GetCamera(device_)->ProjectToScreen(song->GetCoordinate(0), song->GetCoordinate(1),
                                                   song->GetCoordinate(2), &p);
    return p;
  }
  static void ExpectColour(I3dBase* node, float r, float g, float b, const char* what) {
    float nr = -1, ng = -1, nb = -1;
    ASSERT_EQ(node->GetColor(&nr, &ng, &nb, nullptr), 0);
    EXPECT_NEAR(nr, r, 0.01) << what;
    EXPECT_NEAR(ng, g, 0.01) << what;
    EXPECT_NEAR(nb, b, 0.01) << what;
  }

  static constexpr int kWidth = 200, kHeight = 150;
  CTestData* data_ = nullptr;
  CLirumPanoramaSongInfo *left_ = nullptr, *right_ = nullptr, *far_ = nullptr;
  CLMGalaxy* renderer_ = nullptr;
  ILirumPanoramaScene* scene_ = nullptr;
  I3dBase* root_ = nullptr;
};

// Every song an instance at its place, coloured by the rule, sized from
// its size value with the aura scale the collection's size gives.
TEST_F(LirumPanoramaScenes, TheGalaxyMakesOneInstancePerSongAtItsPlace) {
  auto* galaxy = new CLMGalaxyCombined();
  Install(galaxy);
  auto* instances = dynamic_cast<CLMInstanceScene*>(scene_);
  ASSERT_NE(instances, nullptr);
  EXPECT_EQ(instances->GetLayerScene()->GetInstanceCount(), 3);
  EXPECT_EQ(root_, galaxy->GetUnitModel());
  ASSERT_NE(galaxy->GetEffect(), nullptr);
  EXPECT_STREQ(galaxy->GetEffect()->GetTechnique(), "TShader_Instancing");
  EXPECT_EQ(galaxy->GetLastSongCount(), 3);
  EXPECT_FLOAT_EQ(galaxy->GetAuraScale(), 0.5f);
  for (CLirumPanoramaSongInfo* song : {left_, right_, far_}) {
    I3dBase* node = song->GetNode();
    ASSERT_NE(node, nullptr);
    float x = 0, y = 0, z = 0;
    node->GetPosition(&x, &y, &z);
    EXPECT_FLOAT_EQ(x, song->GetCoordinate(0));
    EXPECT_FLOAT_EQ(y, song->GetCoordinate(1));
    EXPECT_FLOAT_EQ(z, song->GetCoordinate(2));
    const CLMColour c = LirumPanoramaColourRule(song->GetCoordinate(4), nullptr);
    ExpectColour(node, c.r, c.g, c.b, "rule colour");
    float sx = 0;
    node->GetScale(&sx, nullptr, nullptr);
    // Relayout passes size x factor, the appearance multiplies by the factor again.
    EXPECT_NEAR(sx, (song->GetCoordinate(3) * 0.4f + 1) * 0.5f, 1e-5);
  }
  // A song hidden by the file view's filter has a hidden node.
  CLirumPanoramaSongInfo* hidden = data_->Add(0, 0.5f, 0, 0, 0);
  hidden->m_bMarked = false;
  galaxy->AttachView(device_, scene_, 0);
  ASSERT_NE(hidden->GetNode(), nullptr);
  EXPECT_EQ(hidden->GetNode()->IsShown(), 0);
  EXPECT_EQ(instances->GetLayerScene()->GetInstanceCount(), 4);
}

TEST_F(LirumPanoramaScenes, TheColourCircleKeepsItsSmallDotsAndAHighlight) {
  auto* blob = new CLMBlobCombined();
  Install(blob);
  EXPECT_FLOAT_EQ(blob->GetAuraScale(), 0.015f);
  float sx = 0;
  far_->GetNode()->GetScale(&sx, nullptr, nullptr);
  EXPECT_NEAR(sx, (1.0f * 0.4f + 1) * 0.015f, 1e-6);
  // A highlighted song keeps its highlight through a relayout.
  blob->ApplySongState(4, right_, device_);
  ExpectColour(right_->GetNode(), 1, 140 / 255.0f, 0, "highlight");
  blob->Relayout(device_);
  ExpectColour(right_->GetNode(), 1, 140 / 255.0f, 0, "highlight after relayout");
  EXPECT_EQ(right_->GetNode()->GetUserValue(), 4);
  const CLMColour c = LirumPanoramaColourRule(0.0f, nullptr);
  ExpectColour(left_->GetNode(), c.r, c.g, c.b, "not highlighted");
}

// The songs laid out anew (a list update, a resize, new axes) get new
// nodes; a selected song keeps its state on its new node, so a click on it
// lets it go rather than choosing it again.
TEST_F(LirumPanoramaScenes, TheColourCircleKeepsTheSongsStatesOnNewNodes) {
  auto* blob = new CLMBlobCombined();
  Install(blob);
  struct Case {
    CLirumPanoramaSongInfo* song;
    int state;
  } cases[] = {{left_, 3}, {right_, 4}, {far_, 0}};
  for (const Case& c : cases) c.song->m_nVisualState = c.state;
  // As the view rebuilds: the nodes go, the layer is emptied, the songs are attached and laid out again.
  for (const Case& c : cases) c.song->SetNode(nullptr);
  scene_->ResetLayer(0);
  blob->AttachView(device_, scene_, 0);
  blob->Relayout(device_);
  for (const Case& c : cases) {
    ASSERT_NE(c.song->GetNode(), nullptr);
    EXPECT_EQ(c.song->m_nVisualState, c.state);
    EXPECT_EQ(c.song->GetNode()->GetUserValue(), c.state) << "the node shows it";
  }
}

// The song closest in angle to the pointer's ray wins, even behind
// another; songs behind the camera are never picked.
TEST_F(LirumPanoramaScenes, PickingTakesTheSongClosestInAngle) {
  auto* galaxy = new CLMGalaxyCombined();
  Install(galaxy);
  for (CLirumPanoramaSongInfo* song : {left_, right_, far_}) {
    const C3dScreenPoint p = Screen(song);
    ASSERT_TRUE(p.visible);
    EXPECT_EQ(galaxy->PickSong(static_cast<int>(p.x), static_cast<int>(p.y)), song);
  }
  // Near the left song's point, a little toward the middle: still left.
  const C3dScreenPoint l = Screen(left_);
  EXPECT_EQ(galaxy->PickSong(static_cast<int>(l.x) + 4, static_cast<int>(l.y)), left_);
  // A song just behind the camera on the line of sight through the middle.
  I3dCamera* camera = galaxy->GetCamera(device_);
  float cx = 0, cy = 0, cz = 0;
  camera->GetPosition(&cx, &cy, &cz);
  CLirumPanoramaSongInfo* behind = data_->Add(cx, cy, cz - 0.5f, 0, 0);
  galaxy->AttachView(device_, scene_, 0);
  ASSERT_NE(behind->GetNode(), nullptr);
  EXPECT_NE(galaxy->PickSong(kWidth / 2, kHeight / 2), behind);
  // Without data nothing is picked.
  galaxy->SetData(nullptr);
  EXPECT_EQ(galaxy->PickSong(kWidth / 2, kHeight / 2), nullptr);
  galaxy->SetData(data_);
}

// Two songs in one line of sight: the one nearer to the ray in angle wins
// even though it lies behind the other.
TEST_F(LirumPanoramaScenes, TheSongNearerInAngleWinsBehindAnother) {
  auto* galaxy = new CLMGalaxyCombined();
  Install(galaxy);
  // The camera looks from (0, 0, -3.25) at the origin: a song slightly off
  // the ray near the camera, one exactly on it far behind.
  CLirumPanoramaSongInfo* nearOff = data_->Add(0.05f, 0, -2.0f, 0, 0);
  CLirumPanoramaSongInfo* farOn = data_->Add(0, 0, 4.0f, 0, 0);
  galaxy->AttachView(device_, scene_, 0);
  I3dCamera* camera = galaxy->GetCamera(device_);
  C3dScreenPoint onRay{};
  camera->ProjectToScreen(0, 0, 4.0f, &onRay);
  EXPECT_EQ(galaxy->PickSong(static_cast<int>(onRay.x), static_cast<int>(onRay.y)), farOn);
  C3dScreenPoint offRay{};
  camera->ProjectToScreen(0.05f, 0, -2.0f, &offRay);
  EXPECT_EQ(galaxy->PickSong(static_cast<int>(offRay.x), static_cast<int>(offRay.y)), nearOff);
  // A hidden song is not picked.
  farOn->GetNode()->SetVisible(0);
  EXPECT_NE(galaxy->PickSong(static_cast<int>(onRay.x), static_cast<int>(onRay.y)), farOn);
}

// Camera moves of the mover reach the zoom listeners through the scene
// object.
TEST_F(LirumPanoramaScenes, CameraMovesAreReportedToTheZoomListeners) {
  struct Zoom : ILirumPanoramaZoomNotify {
    void OnZoomPercent(float, float, float) override { ++percents; }
    void OnCameraPosition(float x, float y, float z) override {
      ++positions;
      last = {x, y, z};
    }
    int percents = 0, positions = 0;
    C3dVector last;
  } zoom;
  auto* galaxy = new CLMGalaxyCombined();
  galaxy->AddZoomListener(&zoom);
  Install(galaxy);
  galaxy->FlyToSong(right_);
  for (int i = 0; i < 400 && galaxy->Animate(device_) != 0; ++i) {
  }
  EXPECT_GT(zoom.positions, 0);
  EXPECT_GT(zoom.percents, 0);
  float x = 0, y = 0, z = 0;
  galaxy->GetCamera(device_)->GetPosition(&x, &y, &z);
  EXPECT_NEAR(zoom.last.x, x, 1e-4);
  EXPECT_NEAR(zoom.last.z, z, 1e-4);
  galaxy->RemoveZoomListener(&zoom);
  const int before = zoom.positions;
  galaxy->MoveHome();
  for (int i = 0; i < 400 && galaxy->Animate(device_) != 0; ++i) {
  }
  EXPECT_EQ(zoom.positions, before) << "a removed listener hears nothing";
}

// A click runs mouse-over then select: the song becomes 3, a second click
// turns it to 1; a click on nothing deselects; the colour circle's nodes
// take the states in the next Animate (the galaxy keeps its colours).
TEST_F(LirumPanoramaScenes, ClicksChangeVisualStatesThatReachTheNodes) {
  struct Listener : IRendererSongSelection {
    void OnSongMouseOver(CLirumPanoramaSongInfo* s) override { events.push_back({1, s}); }
    void OnSongSelect(CLirumPanoramaSongInfo* s) override { events.push_back({2, s}); }
    void OnSongToggleSelection(CLirumPanoramaSongInfo* s) override { events.push_back({3, s}); }
    void OnSongPlay(CLirumPanoramaSongInfo* s) override { events.push_back({4, s}); }
    void OnSongContextMenu(int, int, CLirumPanoramaSongInfo* s) override { events.push_back({6, s}); }
    std::vector<std::pair<int, CLirumPanoramaSongInfo*>> events;
  } listener;
  auto* galaxy = new CLMBlobCombined();
  galaxy->AddSelectionListener(&listener);
  Install(galaxy);
  galaxy->SetDragEnabled(false);
  const C3dScreenPoint p = Screen(right_);
  galaxy->OnLButtonDown(0, static_cast<int>(p.x), static_cast<int>(p.y));
  galaxy->OnLButtonUp(0, static_cast<int>(p.x), static_cast<int>(p.y));
  EXPECT_EQ(right_->m_nVisualState, 3);
  EXPECT_EQ(left_->m_nVisualState, 0);
  ASSERT_GE(listener.events.size(), 2u);
  EXPECT_EQ(listener.events[0], std::make_pair(1, right_));
  EXPECT_EQ(listener.events[1], std::make_pair(2, right_));
  EXPECT_EQ(right_->m_nScreenX, static_cast<int>(p.x)) << "the screen point is refreshed before the report";
  EXPECT_TRUE(galaxy->AreStatesDirty());
  galaxy->Animate(device_);
  EXPECT_FALSE(galaxy->AreStatesDirty());
  ExpectColour(right_->GetNode(), 1, 1, 1, "selected and under the mouse");
  EXPECT_EQ(right_->GetNode()->GetUserValue(), 3);
  float sx = 0;
  right_->GetNode()->GetScale(&sx, nullptr, nullptr);
  EXPECT_NEAR(sx, (1.5f * 0.4f + 1) * galaxy->GetAuraScale(), 1e-5);

  // The second click on it: 1 (under the mouse, not selected).
  galaxy->OnLButtonUp(0, static_cast<int>(p.x), static_cast<int>(p.y));
  EXPECT_EQ(right_->m_nVisualState, 1);
  // Ctrl-click toggles: 1 -> 3, then 3 -> 1.
  galaxy->OnLButtonUp(MK_CONTROL, static_cast<int>(p.x), static_cast<int>(p.y));
  EXPECT_EQ(right_->m_nVisualState, 3);
  galaxy->OnLButtonUp(MK_CONTROL, static_cast<int>(p.x), static_cast<int>(p.y));
  EXPECT_EQ(right_->m_nVisualState, 1);
  // Selecting nothing: 2 -> 0 for every song, 1 stays.
  left_->m_nVisualState = 2;
  galaxy->OnSongSelect(nullptr);
  EXPECT_EQ(left_->m_nVisualState, 0);
  EXPECT_EQ(right_->m_nVisualState, 1);
  galaxy->OnSongMouseOver(nullptr);
  EXPECT_EQ(right_->m_nVisualState, 0);
  galaxy->Animate(device_);
  const CLMColour c = LirumPanoramaColourRule(0.5f, nullptr);
  ExpectColour(right_->GetNode(), c.r, c.g, c.b, "normal again");
  // A double click plays and selects.
  listener.events.clear();
  galaxy->OnLButtonDblClk(0, static_cast<int>(p.x), static_cast<int>(p.y));
  ASSERT_FALSE(listener.events.empty());
  EXPECT_EQ(listener.events.front(), std::make_pair(4, right_));
  galaxy->RemoveSelectionListener(&listener);
}

TEST_F(LirumPanoramaScenes, TheGalaxyKeepsItsColoursWhenSelected) {
  auto* galaxy = new CLMGalaxyCombined();
  Install(galaxy);
  galaxy->OnSongMouseOver(right_);
  galaxy->OnSongSelect(right_);
  EXPECT_EQ(right_->m_nVisualState, 3);
  galaxy->Animate(device_);
  const CLMColour c = LirumPanoramaColourRule(0.5f, nullptr);
  ExpectColour(right_->GetNode(), c.r, c.g, c.b, "the galaxy's colour");
}

// The mover drives the library's camera: a key step and a flight to a song
// move it, home brings it back.
TEST_F(LirumPanoramaScenes, CameraMovesReachTheLibrarysCamera) {
  auto* galaxy = new CLMGalaxyCombined();
  Install(galaxy);
  I3dCamera* camera = galaxy->GetCamera(device_);
  float x0 = 0, y0 = 0, z0 = 0;
  camera->GetPosition(&x0, &y0, &z0);
  const C3dVector home = galaxy->GetMover()->GetHome();
  EXPECT_FLOAT_EQ(x0, home.x);
  EXPECT_FLOAT_EQ(z0, home.z);
  galaxy->FlyToSong(far_);
  float x1 = x0, y1 = y0, z1 = z0;
  for (int i = 0; i < 200 && galaxy->Animate(device_) != 0; ++i) camera->GetPosition(&x1, &y1, &z1);
  camera->GetPosition(&x1, &y1, &z1);
  const float before = std::hypot(x0 - 0.0f, y0 + 0.6f, z0 - 1.5f);
  const float after = std::hypot(x1 - 0.0f, y1 + 0.6f, z1 - 1.5f);
  EXPECT_LT(after, before) << "the camera came nearer the song";
  galaxy->MoveHome();
  for (int i = 0; i < 400 && galaxy->Animate(device_) != 0; ++i) {
  }
  camera->GetPosition(&x1, &y1, &z1);
  EXPECT_NEAR(x1, home.x, 0.05);
  EXPECT_NEAR(z1, home.z, 0.05);
  EXPECT_EQ(galaxy->OnKey(0x26, 0, 0, true), 1);
  EXPECT_EQ(galaxy->OnKey('Q', 0, 0, true), 0);
}

// Each kind's frame: its songs in their colours where the camera projects
// them, over the ground, with the instancing effect's pale blue dot at
// each song's centre.
TEST_F(LirumPanoramaScenes, EachKindDrawsItsSongsInTheirColours) {
  for (int kind = 0; kind < 2; ++kind) {
    TearDown();
    SetUp();
    CLMGalaxy* renderer = kind == 0 ? static_cast<CLMGalaxy*>(new CLMBlobCombined()) : new CLMGalaxyCombined();
    // The colour circle's dots are small: the song-size slider makes them
    // a few pixels wide in this small window.
    if (kind == 0) renderer->SetSongSize(8);
    Install(renderer);
    CLirumPanoramaSnapshot frame;
    ASSERT_TRUE(Draw(frame)) << kind;
    for (CLirumPanoramaSongInfo* song : {left_, right_}) {
      const C3dScreenPoint p = Screen(song);
      const int cx = static_cast<int>(p.x), cy = static_cast<int>(p.y);
      const CLMColour c = LirumPanoramaColourRule(song->GetCoordinate(4), nullptr);
      const int tint[3] = {static_cast<int>(c.r * 255), static_cast<int>(c.g * 255), static_cast<int>(c.b * 255)};
      auto channels = [](unsigned pixel) {
        return std::array<int, 3>{static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
                                  static_cast<int>(pixel & 0xFF)};
      };
      // Beside the dot, the song's colour: the nearest to it within three pixels.
      int best = 1 << 30;
      unsigned nearest = 0;
      for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
          const auto ch = channels(frame.PixelAt(cx + dx, cy + dy));
          int d = 0;
          for (int i = 0; i < 3; ++i) d = std::max(d, std::abs(ch[i] - tint[i]));
          if (d < best) best = d, nearest = frame.PixelAt(cx + dx, cy + dy);
        }
      EXPECT_LE(best, 6) << kind << " " << std::hex << nearest;
      // At the centre the dot, (0.8, 0.8, 1) over the song's colour: the
      // centre pixel lies much nearer that than the song's colour does.
      const auto centre = channels(frame.PixelAt(cx, cy));
      const int dot[3] = {204, 204, 255};
      auto distance = [&](const int* a) {
        return std::hypot(a[0] - dot[0], a[1] - dot[1], static_cast<double>(a[2] - dot[2]));
      };
      EXPECT_LT(distance(centre.data()), 0.7 * distance(tint)) << kind << " " << std::hex << frame.PixelAt(cx, cy);
    }
    EXPECT_EQ(frame.PixelAt(2, 2), 0x000000u) << kind;
  }
}

// The scene objects read the current skin's models folder; the default
// skin's files load: each kind's unit plane is the model file's (its
// instances are drawn by the instancing scene), the group galaxy's core and glow
// are the unit plane with "Sun.png" and "Aura.png", and a damaged unit
// plane fails Create naming the file, as a missing one does.
TEST_F(LirumPanoramaScenes, TheSkinsModelFilesMakeTheScenes) {
  const std::wstring folder = CLirumPanoramaLineBase::DefaultModelsFolder();
  ASSERT_TRUE(sonvera::win32::IsExistingFile(folder + L"UnitPlane.ovm")) << "the default skin's models";
  const DWORD attributes = ::GetFileAttributesW(folder.c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << "the folder, as the scene objects look for it";
  EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  for (const wchar_t* texture : {L"Sun.png", L"Aura.png", L"Circle.png", static_cast<const wchar_t*>(nullptr)}) {
    I3dModel* model = nullptr;
    const std::wstring picture = texture != nullptr ? folder + texture : std::wstring();
    ASSERT_EQ(device_->LoadModel(&model, (folder + L"UnitPlane.ovm").c_str(), texture ? picture.c_str() : nullptr), 0);
    model->Release();
  }
  for (const wchar_t* file : {L"SongInfoBackground.ovm", L"UnitDropTex.ovm"}) {
    I3dModel* model = nullptr;
    EXPECT_EQ(device_->LoadModel(&model, (folder + file).c_str(), nullptr), 0);
    if (model != nullptr) model->Release();
  }
  auto* galaxy = new CLMGalaxyCombined();
  EXPECT_EQ(galaxy->GetModelFolder(), folder) << "the current skin's models folder";
  Install(galaxy);
  ASSERT_NE(galaxy->GetUnitModel(), nullptr);
  I3dBase* instance = nullptr;
  ASSERT_EQ(device_->CreateInstance(galaxy->GetUnitModel(), &instance), 0) << "the model file's plane is instanced";
  instance->Release();

  auto* group = new CLMGalaxy();
  group->AddRef();
  group->SetData(data_);
  ILirumPanoramaScene* scene = nullptr;
  I3dBase* root = nullptr;
  ASSERT_TRUE(group->Create(device_, &scene, &root));
  I3dBase* node = left_->GetNode();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetChildCount(), 2) << "core and glow from the model file";
  group->ReleaseDevice(device_);
  group->Release();
  if (scene != nullptr) scene->Release();
  if (root != nullptr) root->Release();

  // A skin's own unit plane is what the scene takes: a plane of side 2
  // is met by a ray 0.9 off its centre, not by one 1.5 off (the drawn
  // stand-in's side is 16/3).
  const std::filesystem::path small = std::filesystem::temp_directory_path() / "m67-small-models-test";
  std::filesystem::create_directories(small);
  std::string hostCircle;
  ASSERT_TRUE(sonvera::win32::MapToHostPath(folder + L"Circle.png", sonvera::win32::MapPurpose::Existing, hostCircle));
  std::filesystem::copy_file(hostCircle, small / "Circle.png", std::filesystem::copy_options::overwrite_existing);
  {
    FILE* f = std::fopen((small / "UnitPlane.ovm").string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("ovm 1\nvertices 4\n-1 -1 0 0 1\n1 -1 0 1 1\n1 1 0 1 0\n-1 1 0 0 0\ntriangles 2\n0 1 2\n0 2 3\n", f);
    std::fclose(f);
  }
  {
    auto* own = new CLMBlobCombined();
    own->AddRef();
    own->SetModelFolder(small.wstring() + L"/");
    ILirumPanoramaScene* ownScene = nullptr;
    I3dBase* ownRoot = nullptr;
    ASSERT_TRUE(own->Create(device_, &ownScene, &ownRoot));
    ASSERT_NE(own->GetUnitModel(), nullptr);
    EXPECT_EQ(own->GetUnitModel()->HitTest(C3dVector{0.9f, 0, -5}, C3dVector{0, 0, 1}, nullptr, nullptr), 0);
    EXPECT_NE(own->GetUnitModel()->HitTest(C3dVector{1.5f, 0, -5}, C3dVector{0, 0, 1}, nullptr, nullptr), 0);
    own->ReleaseDevice(device_);
    own->Release();
    if (ownScene != nullptr) ownScene->Release();
    if (ownRoot != nullptr) ownRoot->Release();
  }
  std::filesystem::remove_all(small);

  static std::vector<std::wstring> shown;
  shown.clear();
  LirumPanoramaMessage old = SetLirumPanoramaMessage([](const wchar_t* text, UINT) {
    shown.emplace_back(text);
    return IDOK;
  });
  const std::filesystem::path damaged = std::filesystem::temp_directory_path() / "m67-damaged-models-test";
  std::filesystem::create_directories(damaged);
  std::string circle;
  ASSERT_TRUE(sonvera::win32::MapToHostPath(folder + L"Circle.png", sonvera::win32::MapPurpose::Existing, circle));
  std::filesystem::copy_file(circle, damaged / "Circle.png", std::filesystem::copy_options::overwrite_existing);
  {
    FILE* f = std::fopen((damaged / "UnitPlane.ovm").string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("ovm 1\nvertices 4\n0 0 0 0 0\ntriangles 1\n0 1 9\n", f);
    std::fclose(f);
  }
  auto* blob = new CLMBlobCombined();
  blob->AddRef();
  blob->SetModelFolder(damaged.wstring() + L"/");
  EXPECT_FALSE(blob->Create(device_, &scene, &root));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find(L"UnitPlane.ovm"), std::wstring::npos);
  blob->Release();
  SetLirumPanoramaMessage(old);
  std::filesystem::remove_all(damaged);
}

// A skin with a "models" folder must hold the files: the colour circle
// tells the user which one it could not read, the galaxy fails silently.
TEST_F(LirumPanoramaScenes, AMissingSkinFileFailsCreate) {
  static std::vector<std::wstring> shown;
  shown.clear();
  LirumPanoramaMessage old = SetLirumPanoramaMessage([](const wchar_t* text, UINT) {
    shown.emplace_back(text);
    return IDOK;
  });
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "sc67-models-test";
  std::filesystem::create_directories(folder);
  const std::wstring models = folder.wstring() + L"/";
  auto* blob = new CLMBlobCombined();
  blob->AddRef();
  blob->SetModelFolder(models);
  ILirumPanoramaScene* scene = nullptr;
  I3dBase* root = nullptr;
  EXPECT_FALSE(blob->Create(device_, &scene, &root));
  EXPECT_EQ(scene, nullptr);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], L"Die Datei \"" + models + L"Circle.png\" konnte nicht gelesen werden. Bitte \u00fcberpr\u00fcfen Sie "
                      L"die Installation.");
  // With the picture there, the unit plane is what the folder lacks.
  const auto made = sonvera::testing::RunTool(
      {"convert", "-size", "32x32", "xc:white", (folder / "Circle.png").string()});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  EXPECT_FALSE(blob->Create(device_, &scene, &root));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[1].find(models + L"UnitPlane.ovm"), std::wstring::npos);
  blob->Release();
  auto* galaxy = new CLMGalaxyCombined();
  galaxy->AddRef();
  galaxy->SetModelFolder(models);
  EXPECT_FALSE(galaxy->Create(device_, &scene, &root));
  EXPECT_EQ(shown.size(), 2u) << "the galaxy tells nothing";
  EXPECT_FALSE(galaxy->Create(nullptr, &scene, &root));
  galaxy->Release();
  SetLirumPanoramaMessage(old);
  std::filesystem::remove_all(folder);
}

// The galaxy of one scene-graph group per song: core and glow below each.
TEST_F(LirumPanoramaScenes, TheGroupGalaxyHangsACoreAndAGlowPerSong) {
  auto* galaxy = new CLMGalaxy();
  renderer_ = galaxy;
  renderer_->AddRef();
  renderer_->SetData(data_);
  ASSERT_TRUE(renderer_->Create(device_, &scene_, &root_));
  EXPECT_NE(dynamic_cast<CLMSGScene*>(scene_), nullptr);
  EXPECT_EQ(root_->GetChildCount(), 3) << "one group per song (no light in this library)";
  I3dBase* node = far_->GetNode();
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->GetChildCount(), 2);
  float x = 0, y = 0, z = 0;
  node->GetPosition(&x, &y, &z);
  EXPECT_FLOAT_EQ(z, 1.5f);
  const CLMColour c = LirumPanoramaColourRule(1.0f / 3, nullptr);
  ExpectColour(node->GetChild(1), c.r, c.g, c.b, "glow");
  ExpectColour(node->GetChild(0), 0.15f * c.r + 0.85f, 0.15f * c.g + 0.85f, 0.15f * c.b + 0.85f, "core");
  float a = 0;
  node->GetChild(1)->GetScale(&a, nullptr, nullptr);
  EXPECT_NEAR(a, 1.4f * 0.25f, 1e-6);
  EXPECT_TRUE(galaxy->ApplyAppearance(node, device_, 0, 1, 0.5f));
  float alpha = 0;
  node->GetChild(1)->GetColor(nullptr, nullptr, nullptr, &alpha);
  EXPECT_NEAR(alpha, 0.5f, 0.01);
  EXPECT_FALSE(galaxy->ApplyAppearance(node->GetChild(0), device_, 0, 1, 1)) << "a node without two children";
}

}  // namespace
