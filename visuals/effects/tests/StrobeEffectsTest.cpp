// The stroboscopes' timing and the group that hands their decision to the
// layer's no-source flag.

#include <gtest/gtest.h>

#include "visuals/effects/StrobeEffects.h"

namespace {

uint32_t g_now = 5000;
uint32_t Now() { return g_now; }
double g_tempo = 120.0;  // trunc(7500 / 120) = 62 ms a unit
double Tempo() { return g_tempo; }

VidEffDesc Desc(int key) {
  VidEffDesc d;
  d.triggerKeys = VidEffKeySet::Bit(key);
  return d;
}

struct Strobes : ::testing::Test {
  void SetUp() override {
    g_now = 5000;
    g_tempo = 120.0;
    SetVidEffTempoSource(&Tempo);
    VidEffStroboscopeGroup() = new CStroboscopEffectGroup;
    chain.SetClock(&Now);
  }
  void TearDown() override {
    delete VidEffStroboscopeGroup();
    SetVidEffTempoSource(nullptr);
  }
  void Run(const VidEffKeySet& held, SlotVideoRecord& layer) {
    std::vector<uint8_t> frame(4 * 4 * 3, 1);
    chain.Process(held, frame.data(), static_cast<int>(frame.size()), 4, 4, nullptr, &layer);
  }
  CVidEffChain chain;
};

}  // namespace

TEST_F(Strobes, MultipliersOfTheCatalogueValues) {
  const int expected[][2] = {{4, 8}, {3, 4}, {2, 2}, {1, 1}, {0, 0}, {-3, 0}};
  for (const auto& e : expected) {
    CStroboscop strobe(Desc(1), e[0]);
    EXPECT_EQ(strobe.GetMultiplier(), e[1]) << e[0];
  }
  CStroboscop still(Desc(1), 0);
  for (int i = 0; i < 5; ++i, g_now += 1000) EXPECT_FALSE(still.IsFrameDue(1));
}

// One clock for all layers: two layers are drawn on the same ticks, a third
// arriving in the middle of a period at once.
TEST_F(Strobes, LayersShareOneClock) {
  CStroboscop strobe(Desc(1), 2);  // 2 x 62 = 124 ms
  strobe.SetClock(&Now);
  EXPECT_TRUE(strobe.IsFrameDue(1));
  EXPECT_TRUE(strobe.IsFrameDue(2));
  g_now += 60;
  EXPECT_FALSE(strobe.IsFrameDue(1));
  EXPECT_FALSE(strobe.IsFrameDue(2));
  EXPECT_TRUE(strobe.IsFrameDue(3));  // first seen
  EXPECT_FALSE(strobe.IsFrameDue(3));
  g_now += 63;  // 123 ms
  EXPECT_FALSE(strobe.IsFrameDue(1));
  g_now += 1;  // 124 ms: the next tick
  EXPECT_TRUE(strobe.IsFrameDue(1));
  EXPECT_TRUE(strobe.IsFrameDue(2));
  EXPECT_TRUE(strobe.IsFrameDue(3));
  EXPECT_FALSE(strobe.IsFrameDue(2));
  // No tempo: nothing to time by, every frame draws.
  g_tempo = 0.0;
  EXPECT_TRUE(strobe.IsFrameDue(2));
  EXPECT_TRUE(strobe.IsFrameDue(2));
}

// Through the chain: the stroboscope's frames between ticks hold the
// layer's source; a frame without a strobe effect sets the flag back; the
// key's release clears it at once.
TEST_F(Strobes, TheGroupWritesTheLayersNoSourceFlag) {
  CStroboscop strobe(Desc(6), 1);  // 62 ms
  strobe.SetClock(&Now);
  SlotVideoRecord layer;
  const VidEffKeySet held = VidEffKeySet::Bit(6);
  Run(held, layer);
  EXPECT_EQ(layer.noSource, 0);  // drawn on the first frame
  g_now += 33;
  Run(held, layer);
  EXPECT_EQ(layer.noSource, 1);  // between ticks: held
  g_now += 33;
  Run(held, layer);
  EXPECT_EQ(layer.noSource, 0);  // 66 ms: the tick
  g_now += 10;
  Run(held, layer);
  EXPECT_EQ(layer.noSource, 1);
  strobe.OnKeyUp(&layer);
  EXPECT_EQ(layer.noSource, 0);
  layer.noSource = 1;
  Run(VidEffKeySet(), layer);  // no strobe running: the flag goes back to 0
  EXPECT_EQ(layer.noSource, 0);
  // The marker strobe holds every frame it runs.
  CMarkerStrob marker(Desc(7));
  Run(VidEffKeySet::Bit(7), layer);
  EXPECT_EQ(layer.noSource, 1);
  Run(VidEffKeySet(), layer);
  EXPECT_EQ(layer.noSource, 0);
}
