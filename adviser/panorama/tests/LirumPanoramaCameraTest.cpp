// The camera's projection and pick rays, its movement by keys, wheel and
// fractions with a clock of the test's own, and the picking of songs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/outside/OV3d_PresentationLayer/3dDrawing.h"
#include "adviser/panorama/LirumPanoramaCtrl.h"
#include "adviser/panorama/LirumPanoramaMovement.h"

namespace {

class TestMovement : public CLirumPanoramaMovement {
 public:
  DWORD now = 1000;
  bool keyDown = false;

 protected:
  DWORD Now() const override { return now; }
  bool IsKeyDown(int) const override { return keyDown; }
  bool UseAutoMovement() const override { return false; }
};

struct Reports : ILirumPanoramaZoomNotify {
  void OnZoomPercent(float x, float y, float z) override { percent = {x, y, z}; }
  void OnCameraPosition(float x, float y, float z) override { position = {x, y, z}; }
  C3dVector percent{-1, -1, -1}, position;
};

TEST(LirumPanoramaCamera, ProjectionAndPickRayMeet) {
  C3dCamera camera;
  camera.SetProjection(45, 1.5f, 0.05f, 100);
  const C3dScreenPoint centre = camera.ProjectToScreen({0, 0, 0}, 600, 400);
  EXPECT_NEAR(centre.x, 300, 1e-3);
  EXPECT_NEAR(centre.y, 200, 1e-3);
  EXPECT_NEAR(centre.m, 3.25f, 1e-5);
  EXPECT_TRUE(centre.visible);
  // +X lies to the right, +Y up.
  const C3dScreenPoint p = camera.ProjectToScreen({0.5f, 0.4f, 0.5f}, 600, 400);
  const float t = 1 / std::tan(22.5f * 3.14159265f / 180);
  EXPECT_NEAR(p.x, (0.5f * t / 1.5f / 3.75f + 1) * 300, 1e-2);
  EXPECT_NEAR(p.y, (1 - 0.4f * t / 3.75f) * 200, 1e-2);
  C3dVector origin, direction;
  camera.PickRay(p.x, p.y, 600, 400, origin, direction);
  const C3dVector toPoint = C3dVector{0.5f, 0.4f, 0.5f} - origin;
  EXPECT_NEAR(Length(Cross(toPoint, direction)), 0, 1e-4) << "the ray passes through the point";
  // Behind the camera: m below 0 and never visible.
  const C3dScreenPoint behind = camera.ProjectToScreen({0.3f, 0.2f, -4.25f}, 600, 400);
  EXPECT_LT(behind.m, 0);
  EXPECT_FALSE(behind.visible);
}

TEST(LirumPanoramaMovement, StartValuesKeysAndTimedSteps) {
  C3dCamera camera;
  TestMovement movement;
  Reports reports;
  movement.AddListener(&reports);
  movement.SetCamera(&camera);
  EXPECT_FLOAT_EQ(movement.GetSpeed(), 0.0325f);
  C3dVector lo, hi;
  movement.GetBounds(lo, hi);
  EXPECT_FLOAT_EQ(lo.x, -1.5f);
  EXPECT_FLOAT_EQ(hi.x, 1.5f);
  EXPECT_FLOAT_EQ(lo.y, -1);
  EXPECT_FLOAT_EQ(hi.y, 1);
  EXPECT_FLOAT_EQ(lo.z, -3.25f);
  EXPECT_FLOAT_EQ(hi.z, 0.4f);
  ASSERT_EQ(movement.Tick(), 1);
  EXPECT_NEAR(reports.percent.x, 50, 1e-4);
  EXPECT_NEAR(reports.percent.y, 50, 1e-4);
  EXPECT_NEAR(reports.percent.z, 100, 1e-4);
  EXPECT_EQ(movement.Tick(), 0) << "nothing changed";

  // Released within the first ten frames: one plain step.
  EXPECT_EQ(movement.OnKey(0x27, true), 1);
  for (int i = 0; i < 9; ++i) {
    movement.now += 20;
    movement.Tick();
  }
  EXPECT_FLOAT_EQ(camera.GetPosition().x, 0);
  movement.OnKey(0x27, false);
  movement.Tick();
  EXPECT_FLOAT_EQ(camera.GetPosition().x, 0.0325f);
  EXPECT_FLOAT_EQ(camera.GetTarget().x, 0.0325f) << "the target moves with the camera";
  // Held: nothing moves for ten frames, then the timed steps begin.
  movement.keyDown = true;
  movement.OnKey(0x25, true);
  for (int i = 0; i < 10; ++i) {
    movement.now += 20;
    movement.Tick();
  }
  EXPECT_FLOAT_EQ(camera.GetPosition().x, 0.0325f);
  movement.now += 20;
  movement.Tick();
  EXPECT_NEAR(camera.GetPosition().x, 0.0325f - 0.2f * 0.0325f, 1e-6);
  movement.keyDown = false;
  movement.OnKey(0x25, false);

  // Timed steps once the repeat began: 40 ms give 0.4 x speed; 11 s or a
  // clock running backwards give 0.2 x speed.
  struct Case {
    long elapsed;
    float factor;
  } cases[] = {{40, 0.4f}, {20, 0.2f}, {11000, 0.2f}, {-500, 0.2f}};
  movement.OnKey(0x26, true);
  for (int i = 0; i < 10; ++i) movement.Tick();
  movement.keyDown = true;
  for (const Case& c : cases) {
    const float before = camera.GetPosition().y;
    movement.now = static_cast<DWORD>(static_cast<long>(movement.now) + c.elapsed);
    movement.Tick();
    EXPECT_NEAR(camera.GetPosition().y - before, c.factor * 0.0325f, 1e-6) << c.elapsed;
  }
  movement.keyDown = false;
  movement.OnKey(0x26, false);
  movement.Tick();

  // Page Down at the lowest Z takes the camera home.
  EXPECT_FLOAT_EQ(camera.GetPosition().z, -3.25f);
  movement.OnKey(0x22, true);
  movement.OnKey(0x22, false);
  movement.Tick();
  EXPECT_FLOAT_EQ(camera.GetPosition().x, 0);
  EXPECT_FLOAT_EQ(camera.GetPosition().y, 0);
  EXPECT_FLOAT_EQ(camera.GetPosition().z, -3.25f);
  EXPECT_FLOAT_EQ(reports.position.z, -3.25f);
}

TEST(LirumPanoramaMovement, WheelFractionsAndBounds) {
  C3dCamera camera;
  camera.SetProjection(45, 1.0f, 0.05f, 100);
  TestMovement movement;
  movement.SetCamera(&camera);
  // A wheel step forward at the centre: 2 x speed straight on.
  movement.OnWheel(120, 200, 200, 400, 400);
  movement.Tick();
  EXPECT_NEAR(camera.GetPosition().z, -3.25f + 0.065f, 1e-5);
  EXPECT_NEAR(camera.GetPosition().x, 0, 1e-5);
  // Toward the pointer: a step beside the centre moves sideways too, by 2 x speed in all.
  const C3dVector before = camera.GetPosition();
  movement.OnWheel(120, 300, 100, 400, 400);
  movement.Tick();
  const C3dVector moved = camera.GetPosition() - before;
  EXPECT_NEAR(Length(moved), 0.065f, 1e-5);
  EXPECT_GT(moved.x, 0);
  EXPECT_GT(moved.y, 0);
  // Wheel back below the lowest Z: home.
  for (int i = 0; i < 5; ++i) movement.OnWheel(-120, 200, 200, 400, 400);
  movement.Tick();
  EXPECT_FLOAT_EQ(camera.GetPosition().z, -3.25f);
  EXPECT_FLOAT_EQ(camera.GetPosition().x, 0);
  // Fractions of the box, and moves shortened at its edges.
  movement.MoveToFraction(1, 0.25f);
  movement.Tick();
  EXPECT_FLOAT_EQ(camera.GetPosition().x, 1.5f);
  EXPECT_FLOAT_EQ(camera.GetPosition().y, -0.5f);
  movement.SetDragEnabled(true);
  movement.OnDragStart(100, 100);
  movement.OnDrag(0, 100);  // 100 pixels left: +0.325 in X, past the edge
  movement.Tick();
  EXPECT_FLOAT_EQ(camera.GetPosition().x, 1.5f);
  movement.Zoom(0.5);
  movement.Tick();
  EXPECT_NEAR(camera.GetPosition().z, -3.25f + 0.0325f * 35 * 0.5f, 1e-5);
}

// Songs at fixed places (axis slots X, Y, Z, size, colour).
CLirumPanoramaSongInfo* Song(std::uint64_t id, float x, float y, float z) {
  auto* song = new CLirumPanoramaSongInfo(id, nullptr, 6);
  song->SetCoordinate(0, x);
  song->SetCoordinate(1, y);
  song->SetCoordinate(2, z);
  song->SetCoordinate(3, 0);
  return song;
}

TEST(LirumPanoramaPicking, TheNearestSongInFrontOfTheCameraIsPicked) {
  CLirumPanoramaCtrl ctrl;
  C3dCamera camera;
  camera.SetProjection(45, 1.0f, 0.05f, 100);
  // The camera at (0, 0, -3.25) looks along +Z. A song one unit behind it
  // at (0.3, 0.2) would be mirrored by the projection onto the place of
  // (-0.3, -0.2) one unit in front; a song further away shares that place.
  TLirumPanoramaSongs songs = {Song(1, 0.3f, 0.2f, -4.25f), Song(2, -0.6f, -0.4f, -1.25f), Song(3, 0.5f, 0.5f, 0.5f),
                               Song(4, 0.6f, 0.6f, 1.25f)};
  const C3dScreenPoint mirror = camera.ProjectToScreen({-0.3f, -0.2f, -2.25f}, 400, 400);
  const C3dScreenPoint far = camera.ProjectToScreen({-0.6f, -0.4f, -1.25f}, 400, 400);
  ASSERT_NEAR(mirror.x, far.x, 1e-2);
  ASSERT_NEAR(mirror.y, far.y, 1e-2);
  const C3dScreenPoint front = camera.ProjectToScreen({0.5f, 0.5f, 0.5f}, 400, 400);

  struct Case {
    float x, y;
    std::uint64_t want;  // 0: none
    const char* what;
  } cases[] = {
      {mirror.x, mirror.y, 2, "the song in front, not the one behind the camera"},
      {front.x, front.y, 3, "the nearer of two songs on one line"},
      {200, 200, 0, "nothing at the centre"},
  };
  for (const Case& c : cases) {
    CLirumPanoramaSongInfo* picked = ctrl.PickSong(songs, camera, static_cast<int>(std::lround(c.x)),
                                                   static_cast<int>(std::lround(c.y)), 400, 400);
    EXPECT_EQ(picked != nullptr ? picked->GetSongId() : 0u, c.want) << c.what;
  }
  // Alone behind the camera: never picked.
  TLirumPanoramaSongs behind = {songs[0]};
  EXPECT_EQ(ctrl.PickSong(behind, camera, static_cast<int>(std::lround(mirror.x)),
                          static_cast<int>(std::lround(mirror.y)), 400, 400),
            nullptr);
  // A song the file view hides is not picked.
  songs[2]->m_bMarked = false;
  CLirumPanoramaSongInfo* picked = ctrl.PickSong(songs, camera, static_cast<int>(std::lround(front.x)),
                                                 static_cast<int>(std::lround(front.y)), 400, 400);
  EXPECT_EQ(picked != nullptr ? picked->GetSongId() : 0u, 4u);
  for (CLirumPanoramaSongInfo* song : songs) song->Release();
}

}  // namespace
