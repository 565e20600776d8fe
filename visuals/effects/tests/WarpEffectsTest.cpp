// The warp, shift and mouse effects on frames.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "visuals/effects/IplEffects.h"
#include "visuals/effects/VidEffChain.h"
#include "visuals/effects/WarpEffects.h"
#include "visuals/effects/tests/TestFrames.h"
#include "visuals/effects/tests/TestPalette.h"

using effecttest::Frame;

namespace {

VidEffDesc Desc(int key) {
  VidEffDesc d;
  d.triggerKeys = VidEffKeySet::Bit(key);
  return d;
}

double Bilinear(Frame& f, double sx, double sy, int c) {
  const int x0 = int(sx), y0 = int(sy);
  const int x1 = std::min(x0 + 1, f.width - 1), y1 = std::min(y0 + 1, f.height - 1);
  const double tx = sx - x0, ty = sy - y0;
  const double top = f.At(x0, y0)[c] + (f.At(x1, y0)[c] - f.At(x0, y0)[c]) * tx;
  const double bottom = f.At(x0, y1)[c] + (f.At(x1, y1)[c] - f.At(x0, y1)[c]) * tx;
  return top + (bottom - top) * ty;
}

struct WarpEffects : ::testing::Test {
  void SetUp() override { VidEffIplGroup() = new CVidGroupIpl; }
  void TearDown() override {
    delete VidEffIplGroup();
    SetVidEffAnalyzerProbe({});
  }
  void Run(int key, Frame& f, CVideoAudioAnalyzer* analyzer = nullptr, const VidEffParamList* parameters = nullptr) {
    chain.ApplyDirect(VidEffKeySet::Bit(key), f.bytes.data(), f.Size(), f.width, f.height, 1, analyzer,
                      parameters);
  }
  CVidEffChain chain;
};

int g_beat = 0;

}  // namespace

TEST_F(WarpEffects, RemapParametersRouteToTheMap) {
  CRemapEffects effect(Desc(1), &WarpMaps::ConcaveMirror(), 40);
  EXPECT_EQ(effect.GetParameterCount(), 2);
  VidEffParam p;
  std::wstring name, description;
  ASSERT_EQ(effect.GetParameter(1, &p, &name, &description), 1);
  EXPECT_EQ(name, L"Displacement");
  EXPECT_EQ(description,
            L"allgemeiner Parameter für Displacementeffekte \r\n Die Bedeutung ist vom jeweiligen Effekt abhängig.");
  EXPECT_EQ(p.IntValue(), 40);
  EXPECT_EQ(p.keys, VidEffKeySet::Bit(1));
  ASSERT_EQ(effect.GetParameter(0, &p, &name, &description), 1);
  EXPECT_EQ(name, L"Map Distortion");
  EXPECT_EQ(p.kind, kVidEffParamFloat);
  EXPECT_FLOAT_EQ(p.FloatValue(), 0.5f);
  EXPECT_EQ(p.keys, VidEffKeySet::Bit(1));
  EXPECT_EQ(effect.GetParameter(2, &p, &name, &description), 0);
  // A speed away from the default rebuilds the mirror on every frame until
  // the effect's parameters are reset.
  Frame f(64, 48);
  effecttest::Pattern(f);
  VidEffParamList list;
  p.id = 0;
  p.SetFloat(1.2f);
  list.Add(p);
  CIplBonusMaps& mirror = WarpMaps::ConcaveMirror();
  Run(1, f, nullptr, &list);
  const int builds = mirror.GetBuildCount();
  Run(1, f, nullptr, &list);
  Run(1, f, nullptr, &list);
  EXPECT_EQ(mirror.GetBuildCount(), builds + 2);
  Run(1, f);  // reset to 0.5: built once more, then kept
  Run(1, f);
  EXPECT_EQ(mirror.GetBuildCount(), builds + 3);
}

// At the map's grid points a warped pixel is the source's bilinear value
// at the point formula's source (the whirlpool and the fisheye).
TEST_F(WarpEffects, WarpedFrameFollowsThePointFormula) {
  struct Case {
    const char* what;
    CIplEffectMaps* map;
    int strength;
  } cases[] = {{"whirlpool", &WarpMaps::Whirlpool(), 20000}, {"fisheye", &WarpMaps::Fisheye(), 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRemapEffects effect(Desc(2), c.map, c.strength);
    Frame f(120, 80), source(120, 80);
    effecttest::Pattern(f);
    source.bytes = f.bytes;
    Run(2, f);
    int checked = 0;
    for (int y = 0; y < 80; y += 10)
      for (int x = 0; x < 120; x += 10) {
        float sx, sy;
        c.map->MapPoint(x, y, &sx, &sy);
        sx = std::clamp(sx, 0.0f, 119.0f);
        sy = std::clamp(sy, 0.0f, 79.0f);
        for (int k = 0; k < 3; ++k) ASSERT_NEAR(f.At(x, y)[k], Bilinear(source, sx, sy, k), 1.0) << x << "," << y;
        ++checked;
      }
    EXPECT_EQ(checked, 96);
    EXPECT_NE(f.bytes, source.bytes);
  }
  // Strength 0 of the whirlpool turns nothing (a size one past a multiple
  // of the grid step, so that no short final block bends the edge).
  CRemapEffects still(Desc(3), &WarpMaps::Whirlpool(), 0);
  Frame f(51, 31), source(51, 31);
  effecttest::Randomise(f, 3);
  source.bytes = f.bytes;
  Run(3, f);
  EXPECT_EQ(f.bytes, source.bytes);
}

// dx 1, dy 1 on 640 x 480: 6 pixels and 4 rows a frame; a beat turns the
// horizontal direction round and further beats wait 250 frames.
TEST_F(WarpEffects, MoveConstantShiftsAndTurnsOnBeats) {
  g_beat = 0;
  VidEffAnalyzerProbe probe;
  probe.beatValue = [](CVideoAudioAnalyzer*) { return g_beat; };
  SetVidEffAnalyzerProbe(probe);
  auto* analyzer = reinterpret_cast<CVideoAudioAnalyzer*>(&g_beat);  // only handed to the probe
  CMoveConstant effect(Desc(4), 1, 1, false);
  for (int width : {640, 642}) {
    SCOPED_TRACE(width);
    Frame f(width, 480), before(width, 480);
    effecttest::Randomise(f, 4);
    before.bytes = f.bytes;
    effect.m_dx = 1;
    Run(4, f, analyzer);
    const int cols = width / 100, rows = 4;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < width; x += 7) {
        if (y < rows) {
          ASSERT_EQ(f.At(x, y)[0], 0) << x << "," << y;
          continue;
        }
        if (y < 2 * rows + 1) continue;  // the band erased before the move
        // As one line of pixels without the row padding.
        const long from = long(y) * width + x - (long(rows) * width + cols);
        ASSERT_EQ(std::memcmp(f.At(x, y), before.At(int(from % width), int(from / width)), 3), 0) << x << "," << y;
      }
  }
  effect.m_beatHoldOff = 0;
  Frame f(640, 480);
  g_beat = 2;
  Run(4, f, analyzer);
  EXPECT_EQ(effect.m_dx, -1);
  EXPECT_EQ(effect.m_beatHoldOff, 250);
  for (int i = 0; i < 250; ++i) Run(4, f, analyzer);
  EXPECT_EQ(effect.m_dx, -1);  // ignored while the hold-off runs
  EXPECT_EQ(effect.m_beatHoldOff, 0);
  Run(4, f, analyzer);
  EXPECT_EQ(effect.m_dx, 1);
  // Without an analysis no beat comes.
  effect.m_beatHoldOff = 0;
  Run(4, f, nullptr);
  EXPECT_EQ(effect.m_dx, 1);
}

TEST_F(WarpEffects, MouseDisplaceDentsAroundTheClick) {
  CMouseDisplace effect(Desc(5), 1.0f, 0.0f);  // no twist: the map starts as the identity
  effect.m_radius = 20;
  effect.m_strength = 0.5f;
  Frame f(81, 61), source(81, 61);  // one past a multiple of the grid step
  effecttest::Pattern(f);
  source.bytes = f.bytes;
  // Clicks on the edge or outside only clear the pending flag.
  for (auto click : {VidEffClick{0, 30, 1}, VidEffClick{40, 0, 1}, VidEffClick{90, 30, 1}, VidEffClick{40, 61, 1}}) {
    effect.m_click = click;
    Run(5, f);
    EXPECT_FALSE(effect.m_click.IsPending());
    EXPECT_EQ(f.bytes, source.bytes);
  }
  effect.m_click = {40, 21, 1};  // row 40 from the bottom
  Run(5, f);
  EXPECT_FALSE(effect.m_click.IsPending());
  // Ten pixels left of the click: pulled towards it by m x d.
  const float m = 0.5f / 20 * (20 - 10);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(f.At(30, 40)[k], Bilinear(source, 30 + m * 10, 40, k), 1.0);
  // Outside the radius nothing moved.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(f.At(5, 5)[k], source.At(5, 5)[k]);
  EXPECT_NE(f.bytes, source.bytes);
  // The dents stay on the following frames until the version is raised.
  Frame again(81, 61);
  again.bytes = source.bytes;
  Run(5, again);
  EXPECT_EQ(again.bytes, f.bytes);
  effect.ResetDistortion();
  again.bytes = source.bytes;
  Run(5, again);
  EXPECT_EQ(again.bytes, source.bytes);
}

TEST_F(WarpEffects, PlaneProjectionLeavesTheSkyBlack) {
  CPlaneRemapEffect effect(Desc(6), &WarpMaps::FloorProjection());
  Frame f(160, 120, 200);
  Run(6, f);
  // Horizon 155 of 240 rows: 120 x 155 / 240 = 77.5; from row 73.5 up black.
  for (int y = 74; y < 120; ++y)
    for (int x = 0; x < 160; x += 13) ASSERT_EQ(f.At(x, y)[1], 0) << x << "," << y;
  int lit = 0;
  for (int x = 0; x < 160; ++x) lit += f.At(x, 5)[1] == 200;
  EXPECT_GT(lit, 0);
}

namespace {

struct RingCall {
  int x, y;
  uint32_t colour;
  int size, count;
  float phase;
  int additive;
};
struct RecordingRings : CRingDrawer {
  void Draw(uint8_t*, int, int, int x, int y, uint32_t colour, int size, int count, float phase,
            int additive) override {
    calls.push_back({x, y, colour, size, count, phase, additive});
  }
  std::vector<RingCall> calls;
};
CEffPal* g_ringPalette = nullptr;
CEffPal* RingPalette(CVideoAudioAnalyzer*) { return g_ringPalette; }

}  // namespace

TEST(MouseResponse, RingsAtTheClickInThePalettesColour) {
  auto palette = effecttest::TestPalette();
  g_ringPalette = palette.get();
  VidEffAnalyzerProbe probe;
  probe.currentPalette = &RingPalette;
  SetVidEffAnalyzerProbe(probe);
  VidEffDesc desc;
  desc.triggerKeys = VidEffKeySet::Bit(110);
  CMouseResponse response(desc);
  auto* rings = new RecordingRings;
  response.m_rings.reset(rings);
  auto* analyzer = reinterpret_cast<CVideoAudioAnalyzer*>(0x1000);
  Frame f(40, 30);
  // Clicks on the edge or outside, or while suppressed, draw nothing.
  struct Miss {
    int x, y, suppressed;
  } misses[] = {{0, 10, 0}, {10, 0, 0}, {40, 10, 0}, {10, 30, 0}, {-3, 5, 0}, {10, 10, 1}};
  for (const Miss& m : misses) {
    response.m_click = {m.x, m.y, 1};
    response.m_suppressed = m.suppressed;
    response.Apply(f.bytes.data(), f.Size(), 40, 30, 1, analyzer);
    EXPECT_FALSE(response.m_click.IsPending());
  }
  EXPECT_TRUE(rings->calls.empty());
  response.m_suppressed = 0;
  // Entry 720 and the blue of 721 as one value: 208, 170, 176, then 209.
  const uint32_t colour = 208u | 170u << 8 | 176u << 16 | 209u << 24;
  for (int n = 1; n <= 8; ++n) {
    response.m_click = {12, 7, 1};
    response.Apply(f.bytes.data(), f.Size(), 40, 30, 1, analyzer);
  }
  response.Apply(f.bytes.data(), f.Size(), 40, 30, 1, analyzer);  // no click pending
  ASSERT_EQ(rings->calls.size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    const RingCall& c = rings->calls[i];
    EXPECT_EQ(c.x, 12);
    EXPECT_EQ(c.y, 30 - 7 - 1);
    EXPECT_EQ(c.colour, colour);
    EXPECT_EQ(c.size, 20);
    EXPECT_EQ(c.count, 5);
    EXPECT_EQ(c.additive, 1);
    // 0.2, 0.4 ... 1.4, then 1.6 is past 1.54: 0 on the eighth click.
    EXPECT_NEAR(c.phase, i < 7 ? 0.2 * (i + 1) : 0.0, 1e-5) << i;
  }
  SetVidEffAnalyzerProbe({});
  g_ringPalette = nullptr;
}

TEST(MouseResponse, RingDrawerAddsItsRings) {
  // Size 20, five rings, phase 0: radii 0, 4, 8, 12 and 16 around (20, 15).
  CRingDrawer drawer;
  Frame f(41, 31, 100);
  f.At(28, 15)[2] = 250;
  drawer.Draw(f.bytes.data(), 41, 31, 20, 15, 0x00102030u, 20, 5, 0.0f, 1);
  struct Case {
    int x, y;
    uint8_t b, g, r;
  } cases[] = {
      {20, 15, 148, 132, 116}, {24, 15, 148, 132, 116}, {20, 31 - 1 - 4, 100, 100, 100},
      {20, 3, 148, 132, 116},  {28, 15, 148, 132, 255}, {26, 15, 100, 100, 100},
      {36, 15, 148, 132, 116}, {40, 15, 100, 100, 100},
  };
  for (const Case& c : cases) {
    const uint8_t* p = f.At(c.x, c.y);
    EXPECT_EQ(p[0], c.b) << c.x << "," << c.y;
    EXPECT_EQ(p[1], c.g) << c.x << "," << c.y;
    EXPECT_EQ(p[2], c.r) << c.x << "," << c.y;
  }
  // Not additive: the colour is set.
  Frame g(41, 31, 100);
  drawer.Draw(g.bytes.data(), 41, 31, 20, 15, 0x00102030u, 20, 5, 0.0f, 0);
  EXPECT_EQ(g.At(28, 15)[0], 0x30);
  EXPECT_EQ(g.At(28, 15)[2], 0x10);
}

// The click goes from the GUI thread to the engine thread's frame: each
// posted click is taken once, a later one replaces a click not yet taken,
// and a frame reading while clicks arrive never mixes the x of one click
// with the y of another.
TEST(VidEffClick, HandsEachClickOverWhole) {
  VidEffClick click;
  int32_t x = -1, y = -1;
  EXPECT_FALSE(click.Take(&x, &y));
  click.Post(5, 7);
  click.Post(11, 13);
  EXPECT_TRUE(click.IsPending());
  ASSERT_TRUE(click.Take(&x, &y));
  EXPECT_EQ(x, 11);
  EXPECT_EQ(y, 13);
  EXPECT_FALSE(click.Take(&x, &y)) << "taken once";
  click.Post(1, 2);
  click.Clear();
  EXPECT_FALSE(click.IsPending());

  constexpr int kClicks = 200000;
  std::atomic<bool> done{false};
  std::thread gui([&] {
    for (int k = 1; k <= kClicks; ++k) click.Post(k, -k);
    done = true;
  });
  int taken = 0, torn = 0, backwards = 0, last = 0;
  while (!done.load() || click.IsPending()) {
    if (!click.Take(&x, &y)) continue;
    ++taken;
    if (y != -x) ++torn;
    if (x <= last) ++backwards;
    last = x;
  }
  gui.join();
  EXPECT_GT(taken, 0);
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(backwards, 0) << "a click is never taken twice nor an older one after a newer";
  EXPECT_EQ(last, kClicks) << "the last click is not lost";
}
