// The visual selection and its group, the automatic visual with its
// switches, the legacy bitmap effects by flag word and the colour fade.

#include <gtest/gtest.h>

#include <vector>

#include "visuals/effects/VisualEffects.h"

namespace {

VidEffDesc Desc(int key) {
  VidEffDesc d;
  d.triggerKeys = VidEffKeySet::Bit(key);
  return d;
}

// The host sink takes plain functions, which carry no state, so the calls are recorded in globals.
// These outlive a fixture and have to be cleared between tests.
std::vector<uint32_t> g_masks;
std::vector<std::pair<int, int>> g_commands;
void SelectVisuals(uint32_t mask) { g_masks.push_back(mask); }
void Command(int command, int value) { g_commands.push_back({command, value}); }
std::vector<std::pair<int, uint32_t>> g_variants;
void Variant(int item, uint32_t variant) { g_variants.push_back({item, variant}); }

// The clock stands still at 1000 throughout these tests, so no visual's duration runs out and the
// automatic visual changes only on request.
uint32_t g_now = 1000;
uint32_t Now() { return g_now; }

struct VisualEffects : ::testing::Test {
  void SetUp() override {
    SetVidEffVisualHostSink({&SelectVisuals, &Command});
    // Apply is not handed the group, so the visual effects add their masks through this slot. It
    // must be filled before the first frame.
    VidEffVisualSelectionGroup() = group = new CVisualEffectGroup;
  }
  void TearDown() override {
    delete group;
    // Null in tests that never called MakeAutomatic, where the delete does nothing.
    delete automatic;
    SetVidEffVisualHostSink({});
    g_masks.clear();
    g_commands.clear();
  }
  // One frame of the group with the given visual effects active.
  void Frame(SlotVideoRecord* layer, std::initializer_list<CVisualEffect*> active) {
    // The order matters: Begin reads the layer's choice, each active effect then adds its mask,
    // and End closes the frame with the sum.
    group->Begin(nullptr, 0, 0, 0, 1, nullptr, layer);
    for (CVisualEffect* effect : active) effect->Apply(nullptr, 0, 0, 0, 1, nullptr);
    group->End();
  }
  CAutomaticVisual* MakeAutomatic() {
    automatic = new CAutomaticVisual(Desc(62));
    // The switches and the group are not given the automatic visual; they find it through this
    // slot.
    VidEffAutomaticVisual() = automatic;
    automatic->SetClock(&Now);
    return automatic;
  }
  CVisualEffectGroup* group = nullptr;
  CAutomaticVisual* automatic = nullptr;
};

}  // namespace

TEST_F(VisualEffects, ActiveSelectionsAddUpForTheHost) {
  CVisualEffect first(Desc(64), 1), third(Desc(66), 4);
  SlotVideoRecord layer;
  // The masks 1 and 4 combine to 5. The last frame has no active effect and still reports 0, so
  // the host learns that the selection ended.
  Frame(&layer, {&first, &third});
  Frame(&layer, {&third});
  Frame(&layer, {});
  EXPECT_EQ(g_masks, (std::vector<uint32_t>{5, 4, 0}));
  EXPECT_TRUE(g_commands.empty());
}

TEST_F(VisualEffects, ExplicitLayerChoiceGoesToTheHost) {
  SlotVideoRecord layer;
  layer.visualExplicit = 1;
  layer.visualMask = 0x12;
  layer.visualIndex = 3;
  CVisualEffect first(Desc(64), 1);
  Frame(&layer, {&first});
  // The layer's mask and the active effect's are combined: 0x12 | 0x01 = 0x13. The index goes out
  // as command 11, one lower than in the layer: 3 becomes 2.
  EXPECT_EQ(g_masks, (std::vector<uint32_t>{0x13}));
  EXPECT_EQ(g_commands, (std::vector<std::pair<int, int>>{{11, 2}}));
  // Without a layer the previous frame's choice stays.
  Frame(nullptr, {});
  // Holds whether the frame sends the old mask again or sends nothing at all.
  EXPECT_EQ(g_masks.back(), 0x13u);
}

TEST_F(VisualEffects, ThreeFramesWithoutVisualArmTheAutomaticOnce) {
  CAutomaticVisual* automatic = MakeAutomatic();
  CVisualEffect visual(Desc(64), 1);
  SlotVideoRecord layer;
  // Frame pattern: '-' no visual, 'v' a visual; armed after the frame?
  struct Step {
    // Frames 1 and 2 count towards arming, the visual in frame 3 starts the count again, and
    // frames 4 to 6 complete it. Arming also restarts the count, so the next one comes only with
    // frame 9.
    bool visual;
    bool armed;
  } steps[] = {{false, false}, {false, false}, {true, false}, {false, false},
               {false, false}, {false, true},  {false, false}, {false, false}, {false, true}};
  for (const Step& s : steps) {
    // Disarmed before each frame, so that a set flag can only come from this frame.
    automatic->SetArmed(0);
    Frame(&layer, s.visual ? std::initializer_list<CVisualEffect*>{&visual} : std::initializer_list<CVisualEffect*>{});
    EXPECT_EQ(automatic->IsArmed() != 0, s.armed) << (&s - steps);
  }
  // An explicit choice never arms it.
  layer.visualExplicit = 1;
  // Four frames are one more than would arm it without the explicit choice.
  for (int n = 0; n < 4; ++n) {
    automatic->SetArmed(0);
    Frame(&layer, {});
    EXPECT_EQ(automatic->IsArmed(), 0);
  }
}

TEST_F(VisualEffects, AutomaticVisualAndItsSwitches) {
  CVisualAutomaticSwitch next(Desc(63), 0), previous(Desc(96), 1), other(Desc(90), 2);
  next.OnKeyDown(nullptr);  // no automatic visual yet: nothing
  CAutomaticVisual* automatic = MakeAutomatic();
  // The press made before the automatic visual existed is lost, not kept for later.
  EXPECT_EQ(automatic->GetSwitchRequest(), 0);
  automatic->Apply(nullptr, 0, 0, 0, 1, nullptr);  // no entries: nothing
  EXPECT_EQ(automatic->GetCurrent(), nullptr);
  automatic->AddVisual(L"A", VidEffKeySet::Bit(64), 15000);
  automatic->AddVisual(L"B", VidEffKeySet::Bit(65), 5000);
  ASSERT_NE(automatic->GetFirst(), nullptr);
  EXPECT_EQ(automatic->GetFirst()->next->name, L"B");
  EXPECT_EQ(automatic->GetFirst()->next->duration, 5000);
  // Disarmed first to show that Apply, once it has an entry, both picks the first one and arms
  // itself again.
  automatic->SetArmed(0);
  automatic->Apply(nullptr, 0, 0, 0, 1, nullptr);
  EXPECT_EQ(automatic->GetCurrent(), automatic->GetFirst());
  EXPECT_EQ(automatic->IsArmed(), 1);

  struct Case {
    CVisualAutomaticSwitch* key;
    // The request is the switch's mode plus one, as 0 means that no request is pending.
    int request;
  } cases[] = {{&next, 1}, {&previous, 2}};
  for (const Case& c : cases) {
    automatic->SetArmed(1);
    // A press only leaves a request and disarms the automatic visual. The next Apply carries the
    // request out, clears it and arms again.
    c.key->OnKeyDown(nullptr);
    EXPECT_EQ(automatic->GetSwitchRequest(), c.request);
    EXPECT_EQ(automatic->IsArmed(), 0);
    automatic->Apply(nullptr, 0, 0, 0, 1, nullptr);
    EXPECT_EQ(automatic->GetSwitchRequest(), 0);
    EXPECT_EQ(automatic->IsArmed(), 1);
  }
  automatic->SetArmed(1);
  other.OnKeyDown(nullptr);  // another mode: nothing
  EXPECT_EQ(automatic->GetSwitchRequest(), 0);
  EXPECT_EQ(automatic->IsArmed(), 1);
  // Another request waits and holds the list where it is.
  automatic->SetSwitchRequest(5);
  automatic->Apply(nullptr, 0, 0, 0, 1, nullptr);
  EXPECT_EQ(automatic->GetSwitchRequest(), 5);
}

namespace {
std::vector<uint32_t> g_flags;
void Legacy(uint32_t flags, uint8_t* frame, int byteCount, int, int) {
  g_flags.push_back(flags);
  // Inverting makes each call visible, since a second call undoes the first.
  for (int i = 0; i < byteCount; ++i) frame[i] = static_cast<uint8_t>(255 - frame[i]);
}
}  // namespace

TEST(OldEffect, HandsItsFirstKeyWordToTheBitmapEffects) {
  std::vector<uint8_t> frame(4 * 2 * 3, 10);
  COldEffect gray(Desc(15)), mirror(Desc(4)), late(Desc(40));
  gray.Apply(frame.data(), int(frame.size()), 4, 2, 1, nullptr);  // no dispatcher: nothing
  EXPECT_EQ(frame[0], 10);
  SetVidEffLegacyBitmapEffects(&Legacy);
  gray.Apply(frame.data(), int(frame.size()), 4, 2, 1, nullptr);
  mirror.Apply(frame.data(), int(frame.size()), 4, 2, 1, nullptr);
  late.Apply(frame.data(), int(frame.size()), 4, 2, 1, nullptr);
  SetVidEffLegacyBitmapEffects(nullptr);
  // Only the first 32 keys fit into the flag word: key 15 gives 0x8000 and key 4 gives 0x10. Key
  // 40 lies in the second word, so the dispatcher is still called, but with 0.
  EXPECT_EQ(g_flags, (std::vector<uint32_t>{0x8000, 0x10, 0}));
  // Three calls invert the byte three times: 10, 245, 10, 245.
  EXPECT_EQ(frame[0], 245);
}

TEST(FarbFade, DarkensEveryByteSaturating) {
  struct Case {
    // Each byte loses the level and stops at 0 instead of wrapping: at level 30, 31 becomes 1 and
    // 29 becomes 0. Level 0 changes nothing.
    int level;
    uint8_t in, out;
  } cases[] = {{1, 0, 0}, {1, 1, 0}, {1, 2, 1}, {30, 29, 0}, {30, 30, 0}, {30, 31, 1}, {30, 255, 225}, {0, 7, 7}};
  for (const Case& c : cases) {
    CFarbFade fade(Desc(104), c.level);
    // A row has 5 x 3 = 15 bytes and is padded to 16, so the frame has 32. The padding is darkened
    // along with the pixels, and the loop below checks it too.
    std::vector<uint8_t> frame(5 * 2 * 3 + 2 * 1, c.in);  // 5 x 2 with a padding byte a row
    fade.Apply(frame.data(), int(frame.size()), 5, 2, 1, nullptr);
    for (uint8_t b : frame) EXPECT_EQ(b, c.out) << c.level << " " << int(c.in);
  }
}

// A multi-variant visualiser item: successive key presses select the
// variants 0, 1, 2, 0, ... of its item at the host; a count of 0 or 1
// always selects 0; without a sink the presses still count.
TEST(MultiVisualEffect, KeyPressesStepThroughTheVariants) {
  VidEffVisualHostSink sink;
  sink.selectVariant = &Variant;
  SetVidEffVisualHostSink(sink);
  struct {
    // A count of 0 must not be used as a divisor when the step wraps round; it behaves like a
    // count of 1.
    uint32_t count;
    std::vector<uint32_t> selected;
  } const cases[] = {{3, {0, 1, 2, 0, 1}}, {1, {0, 0, 0}}, {0, {0, 0}}};
  for (const auto& c : cases) {
    g_variants.clear();
    // A new effect for each case, so the steps start at variant 0 again.
    CMultiVisualEffect effect(Desc(70), c.count, 6);
    for (size_t i = 0; i < c.selected.size(); ++i) effect.OnKeyDown(nullptr);
    ASSERT_EQ(g_variants.size(), c.selected.size()) << c.count;
    for (size_t i = 0; i < c.selected.size(); ++i) {
      EXPECT_EQ(g_variants[i].first, 6);
      EXPECT_EQ(g_variants[i].second, c.selected[i]) << c.count << " press " << i;
    }
  }
  SetVidEffVisualHostSink({});
  CMultiVisualEffect quiet(Desc(70), 2, 1);
  quiet.OnKeyDown(nullptr);
  // The current variant is the one the next press will select: the first press stood for 0 and
  // moved on to 1.
  EXPECT_EQ(quiet.GetCurrentVariant(), 1u);
  g_variants.clear();
}
