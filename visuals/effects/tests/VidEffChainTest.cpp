// The chain: envelopes, slots, key events and held keys, the order, the
// groups it forces and the blend of partial levels.

#include <gtest/gtest.h>

#include <vector>

#include "visuals/effects/VidEffChain.h"

namespace {

uint32_t g_now = 1000;
uint32_t FakeClock() { return g_now; }

std::vector<int>* g_applied = nullptr;

// Writes its value into every byte; records its order in g_applied.
class FillEffect : public CVidEff {
 public:
  FillEffect(int key, uint8_t value, int order = 0) : CVidEff(Make(key, order)), fill(value) {
    AddIntParameter(&fill, L"Wert", L"");
  }
  static VidEffDesc Make(int key, int order) {
    VidEffDesc d;
    d.triggerKeys = VidEffKeySet::Bit(key);
    d.order = order;
    return d;
  }
  void Apply(uint8_t* frame, int byteCount, int, int, int, CVideoAudioAnalyzer*) override {
    for (int i = 0; i < byteCount; ++i) frame[i] = static_cast<uint8_t>(fill);
    if (g_applied != nullptr) g_applied->push_back(GetOrder());
  }
  int32_t fill;
};

class RecordingGroup : public CVidEffGroup {
 public:
  explicit RecordingGroup(int bit) { m_groupMask = VidEffKeySet::Bit(bit); }
  void Begin(uint8_t*, int, int, int, int, CVideoAudioAnalyzer*, void*) override { ++begins; }
  void End() override { ++ends; }
  int begins = 0, ends = 0;
};

struct ChainTest : ::testing::Test {
  void SetUp() override {
    g_now = 1000;
    chain.SetClock(&FakeClock);
  }
  std::vector<uint8_t> Frame(uint8_t value = 100) { return std::vector<uint8_t>(8 * 4 * 3, value); }
  void Run(const VidEffKeySet& held, std::vector<uint8_t>& frame, SlotVideoRecord& layer) {
    chain.Process(held, frame.data(), static_cast<int>(frame.size()), 8, 4, nullptr, &layer);
  }
  CVidEffChain chain;
};

}  // namespace

TEST(VidEffEnvelope, LevelsOfTheStates) {
  VidEffEnvelope e;
  e.start = 100;
  e.state = 1;
  e.delay = 100, e.decay = 300, e.sustain = 55;
  struct Case {
    uint32_t t;
    int level;
  } attack[] = {{0, 1}, {1, 2}, {50, 127}, {100, 255}, {200, 255 - 200 * 100 / 300}, {300, 55}, {5000, 55}};
  for (const Case& c : attack) EXPECT_EQ(e.GetLevel(100 + c.t), c.level) << c.t;
  e.state = 2, e.release = 500, e.releaseLevel = 200;
  EXPECT_EQ(e.GetLevel(100), 200);
  EXPECT_EQ(e.GetLevel(350), 100);
  EXPECT_EQ(e.GetLevel(600), 0);
  e.state = 0;
  EXPECT_EQ(e.GetLevel(100), 0);
}

// Envelope mode 2 with the default envelope (0, 3000, 0, 500): a held key
// starts the effect at 255, it falls linearly and is gone at 3000 ms
// although the key stays held.
TEST_F(ChainTest, HeldKeyWithTheEffectsEnvelopeDecays) {
  FillEffect effect(7, 0);
  SlotVideoRecord layer;
  layer.envelopeMode = 2;
  const VidEffKeySet held = VidEffKeySet::Bit(7);
  auto frame = Frame(200);
  Run(held, frame, layer);
  EXPECT_EQ(frame[0], 0);  // full level
  ASSERT_EQ(chain.GetSlotEffects(0).size(), 1u);
  g_now += 1500;
  frame = Frame(200);
  Run(held, frame, layer);
  const int level = 255 - 255 * 1500 / 3000;  // 128
  EXPECT_EQ(frame[0], 0 * level / 256 + 200 * (255 - level) / 256);
  g_now += 1500;
  frame = Frame(200);
  Run(held, frame, layer);
  EXPECT_EQ(frame[0], 200);
  EXPECT_TRUE(chain.GetSlotEffects(0).empty());
}

// Below mode 2 a held key runs at 255 every frame and the effect goes on
// the frame its key is released.
TEST_F(ChainTest, HeldKeyWithoutEnvelopeRunsUntilReleased) {
  FillEffect effect(7, 9);
  SlotVideoRecord layer;
  for (int i = 0; i < 3; ++i) {
    auto frame = Frame();
    Run(VidEffKeySet::Bit(7), frame, layer);
    EXPECT_EQ(frame[5], 9) << i;
    g_now += 5000;
  }
  auto frame = Frame();
  Run(VidEffKeySet(), frame, layer);
  EXPECT_EQ(frame[5], 100);
  EXPECT_TRUE(chain.GetSlotEffects(0).empty());
}

TEST_F(ChainTest, EventsStartReplaceAndReleaseEffects) {
  FillEffect effect(3, 50);
  SlotVideoRecord layer;
  layer.keySets[0] = VidEffKeySet::Bit(3);
  layer.keySets[1] = VidEffKeySet::Bit(3);
  layer.events[0] = {0, 0, 255, 1000, 0, 1};
  layer.events[1] = {0, 0, 255, 1000, 0, 1};  // the same key twice: one effect
  auto frame = Frame();
  Run(VidEffKeySet(), frame, layer);
  EXPECT_EQ(layer.events[0].kind, 0);  // consumed
  EXPECT_EQ(layer.events[1].kind, 0);
  ASSERT_EQ(chain.GetSlotEffects(0).size(), 1u);
  EXPECT_EQ(frame[0], 50);
  // A second press restarts it in place of the first.
  g_now += 100;
  layer.events[2] = {0, 0, 255, 1000, 0, 1};
  layer.keySets[2] = VidEffKeySet::Bit(3);
  Run(VidEffKeySet(), frame, layer);
  ASSERT_EQ(chain.GetSlotEffects(0).size(), 1u);
  EXPECT_EQ(chain.GetSlotEffects(0)[0]->start, g_now);
  // A release falls from 255 over the event's 1000 ms.
  layer.events[3] = {0, 0, 0, 0, 0, 2};
  layer.keySets[3] = VidEffKeySet::Bit(3);
  Run(VidEffKeySet(), frame, layer);
  ASSERT_EQ(chain.GetSlotEffects(0).size(), 1u);
  EXPECT_EQ(chain.GetSlotEffects(0)[0]->state, 2);
  g_now += 500;
  frame = Frame(0);
  Run(VidEffKeySet(), frame, layer);
  const int level = 255 - 255 * 500 / 1000;
  EXPECT_EQ(frame[0], 50 * level / 256);
  g_now += 500;
  Run(VidEffKeySet(), frame, layer);
  EXPECT_TRUE(chain.GetSlotEffects(0).empty());
  // Pressed and released on the same frame: released from level 0, gone.
  layer.events[0] = {0, 0, 255, 1000, 0, 1};
  layer.events[1] = {0, 0, 0, 0, 0, 2};
  layer.keySets[1] = VidEffKeySet::Bit(3);
  frame = Frame();
  Run(VidEffKeySet(), frame, layer);
  EXPECT_TRUE(chain.GetSlotEffects(0).empty());
  EXPECT_EQ(frame[0], 100);
}

TEST_F(ChainTest, HigherOrderRunsFirst) {
  FillEffect low(1, 10, 3), high(2, 20, 7);
  std::vector<int> applied;
  g_applied = &applied;
  SlotVideoRecord layer;
  auto frame = Frame();
  Run(VidEffKeySet::Bit(1) | VidEffKeySet::Bit(2), frame, layer);
  g_applied = nullptr;
  EXPECT_EQ(applied, (std::vector<int>{7, 3}));
  EXPECT_EQ(frame[0], 10);  // the lower order wrote last
}

// Level 128 leaves every byte at (output x 128) / 256 + (before x 127) / 256.
TEST_F(ChainTest, PartialLevelBlendsWithTheFrameBefore) {
  FillEffect effect(4, 255);
  SlotVideoRecord layer;
  layer.keySets[0] = VidEffKeySet::Bit(4);
  layer.events[0] = {0, 254, 128, 0, 0, 1};  // decays to 128 within 254 ms
  auto frame = Frame();
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 7);
  const auto before = frame;
  g_now = 5000;
  Run(VidEffKeySet(), frame, layer);  // starts at 255
  frame = before;
  g_now += 300;
  Run(VidEffKeySet(), frame, layer);
  for (size_t i = 0; i < frame.size(); ++i) ASSERT_EQ(frame[i], 255 * 128 / 256 + before[i] * 127 / 256) << i;
}

TEST_F(ChainTest, FifthLayerClearsTheSlotsAndParametersApply) {
  FillEffect effect(6, 1);
  SlotVideoRecord layers[5];
  auto frame = Frame();
  for (int i = 0; i < 4; ++i) Run(VidEffKeySet::Bit(6), frame, layers[i]);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(chain.GetSlotLayerId(i), layers[i].layerId);
  EXPECT_EQ(layers[3].layerId, 4);
  Run(VidEffKeySet::Bit(6), frame, layers[4]);
  EXPECT_EQ(chain.GetSlotLayerId(0), 5);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(chain.GetSlotLayerId(i), 0);
  // The layer's parameter list reaches the effect; the next frame without
  // it runs the effect's default again.
  VidEffParamList list;
  VidEffParam p;
  p.keys = VidEffKeySet::Bit(6);
  p.id = 0;
  p.SetInt(77);
  list.Add(p);
  layers[4].parameters = &list;
  Run(VidEffKeySet::Bit(6), frame, layers[4]);
  EXPECT_EQ(frame[0], 77);
  layers[4].parameters = nullptr;
  Run(VidEffKeySet::Bit(6), frame, layers[4]);
  EXPECT_EQ(frame[0], 1);
}

TEST_F(ChainTest, ForcedGroupsAndDirectApplication) {
  RecordingGroup strobe(kVidEffGroupStroboscope), selection(kVidEffGroupVisualSelection);
  FillEffect effect(9, 33);
  struct Case {
    uint32_t flags;
    int lock;
    int selectionBegins;
  } cases[] = {{0, 0, 0}, {kVidEffLayerVisualiser, 0, 1}, {kVidEffLayerVisualiser | kVidEffLayerAviFile, 0, 0},
               {kVidEffLayerVisualiser, 1, 0}};
  for (const Case& c : cases) {
    strobe.begins = strobe.ends = selection.begins = 0;
    SlotVideoRecord layer;
    layer.flags = c.flags;
    layer.visualLock = c.lock;
    auto frame = Frame();
    Run(VidEffKeySet(), frame, layer);
    EXPECT_EQ(strobe.begins, 1) << c.flags;
    EXPECT_EQ(strobe.ends, 1);
    EXPECT_EQ(selection.begins, c.selectionBegins) << c.flags << " " << c.lock;
  }
  // Direct: every effect of the keys at full level, no slot taken.
  strobe.begins = 0;
  const int slotLayer = chain.GetSlotLayerId(0);
  const size_t slotEffects = chain.GetSlotEffects(0).size();
  auto frame = Frame();
  chain.ApplyDirect(VidEffKeySet::Bit(9), frame.data(), static_cast<int>(frame.size()), 8, 4, 0, nullptr, nullptr);
  EXPECT_EQ(frame[0], 33);
  EXPECT_EQ(chain.GetSlotLayerId(0), slotLayer);
  EXPECT_EQ(chain.GetSlotEffects(0).size(), slotEffects);
  EXPECT_EQ(strobe.begins, 1);
}

TEST_F(ChainTest, NoRegisteredEffectLeavesTheFrame) {
  RecordingGroup strobe(kVidEffGroupStroboscope);
  SlotVideoRecord layer;
  auto frame = Frame();
  Run(VidEffKeySet::Full(), frame, layer);
  EXPECT_EQ(strobe.begins, 0);
  EXPECT_EQ(layer.layerId, 0);
  EXPECT_EQ(frame[0], 100);
}
