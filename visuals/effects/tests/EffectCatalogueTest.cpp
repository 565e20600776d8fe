// The catalogue of the built-in effects: the entries in their order with
// keys, names, headings, classes and release keys, the groups and the
// visual presets of the automatic visual.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "visuals/effects/ColorEffects.h"
#include "visuals/effects/EffectCatalogue.h"
#include "visuals/effects/FireEffect.h"
#include "visuals/effects/IplEffects.h"
#include "visuals/effects/PaletteEffects.h"
#include "visuals/effects/StrobeEffects.h"
#include "visuals/effects/VisualEffects.h"
#include "visuals/effects/WarpEffects.h"

namespace {

// Builds the complete effect catalogue anew for every test and compares the registered objects
// with tables written out here. The fixture notes how many effects the registry holds, installs a
// counting host factory, builds, and collects what was added in registration order. The tests then
// reach an effect by its position or by its trigger key and check its class, texts, settings and
// release keys, and walk the linked list of visual presets. Teardown removes the factory and
// destroys the effects, so no pointer may be kept beyond a test.
int g_hostMade = 0;
void MakeHost() { ++g_hostMade; }

// An empty list gives the empty set, which the tables use for effects that release nothing.
VidEffKeySet Keys(std::initializer_list<int> keys) {
  VidEffKeySet set;
  for (int k : keys) set |= VidEffKeySet::Bit(k);
  return set;
}

struct Catalogue : ::testing::Test {
  void SetUp() override {
    {
      // Held only for this block, so the lock is gone before the catalogue is built below.
      VidEffRegistry::SharedLock lock;
      before = VidEffRegistry::EffectCount();
    }
    // Counted per case: every case builds the catalogue once.
    g_hostMade = 0;
    // Must be in place before the build, which is expected to call it once; the counter has just
    // been set back to 0.
    SetVidEffVisualHostFactory(&MakeHost);
    ASSERT_EQ(BuildVideoEffectCatalogue(), 1);
    VidEffRegistry::SharedLock lock;
    // Starts at the earlier count, so effects that were registered before the build are left out
    // and effects[0] is the first catalogue entry.
    for (int i = before; i < VidEffRegistry::EffectCount(); ++i) effects.push_back(VidEffRegistry::EffectAt(i));
  }
  void TearDown() override {
    // Takes the test's function out again, so that a later build does not count into this fixture.
    SetVidEffVisualHostFactory(nullptr);
    CVidEff::DestroyAll();
  }
  // The catalogue effect of a trigger key.
  CVidEff* ByKey(int key) const {
    // Compares the whole key set, so an effect matches only if this is its single trigger key. The
    // entry without a key cannot be found this way and is reached as effects[0]. The first match
    // wins.
    for (CVidEff* effect : effects)
      if (effect->GetTriggerKeys() == VidEffKeySet::Bit(key)) return effect;
    return nullptr;
  }
  int before = 0;
  std::vector<CVidEff*> effects;
};

}  // namespace

TEST_F(Catalogue, EntriesInTheirOrderWithTheAutomaticVisualAfterThem) {
  // 89 keys in registration order; -1 stands for an effect without a trigger key. The last three,
  // 62, 63 and 96, are the automatic visual and its two switches.
  const int keys[] = {-1,  23,  32,  33,  117, 119, 120, 121, 122, 123, 124, 34,  35,  36,  37,  38,  99, 26,
                      1,   2,   3,   4,   5,   6,   15,  118, 16,  17,  18,  19,  20,  21,  22,  39,  40, 41,
                      42,  58,  127, 7,   8,   9,   45,  46,  47,  49,  48,  50,  97,  103, 51,  52,  53, 54,
                      56,  57,  113, 125, 126, 104, 106, 107, 108, 115, 116, 114, 43,  44,  59,  60,  98, 61,
                      100, 101, 102, 10,  11,  14,  13,  12,  24,  128, 130, 129, 131, 132, 62,  63,  96};
  // Has to stop the test on a mismatch, because the loop uses the index of one list to read the
  // other.
  ASSERT_EQ(effects.size(), std::size(keys));
  for (size_t i = 0; i < effects.size(); ++i) {
    const VidEffKeySet want = keys[i] < 0 ? VidEffKeySet() : VidEffKeySet::Bit(keys[i]);
    EXPECT_TRUE(effects[i]->GetTriggerKeys() == want) << i << " " << keys[i];
  }
  // The published table lists the same 86 in the same order.
  ASSERT_EQ(VideoEffectCatalogue().size(), 86u);
  // The table ends with key 132 at index 85; the three visualizer entries behind it are registered
  // but not listed there. An entry without a key carries -1 here as well.
  for (size_t i = 0; i < 86; ++i) EXPECT_EQ(VideoEffectCatalogue()[i].key, keys[i]) << i;
  EXPECT_EQ(g_hostMade, 1);
}

TEST_F(Catalogue, NamesHeadingsAndClasses) {
  struct Case {
    int key;
    const wchar_t* name;
    const wchar_t* category;
    // Held by reference because a type_info cannot be copied.
    const std::type_info& type;
  } cases[] = {
      {23, L"reset all effects", L"General", typeid(CDummyEffect)},
      {32, L"Dilate", L"Geometric Effects", typeid(CIplDilate)},
      {119, L"Verschieben durch Beats", L"Geometric Effects", typeid(CMoveConstant)},
      {121, L"Rotation 15°", L"Geometric Effects", typeid(CRotate)},
      {36, L"horizontal contour", L"Contour", typeid(CIplFixedFilter)},
      {26, L"Sharpen/Blur", L"Contour", typeid(CBlurSharpEffect)},
      {3, L"vert. & horiz. symmetry", L"Symmetry & Mirror", typeid(COldEffect)},
      {118, L"Color Correction", L"Colour Effects", typeid(CColorCorrect)},
      {58, L"still image", L"Playspeed Effects", typeid(CStroboscop)},
      {127, L"BPM-Stroboskope", L"Playspeed Effects", typeid(CMarkerStrob)},
      {9, L"play backwards", L"Playspeed Effects", typeid(CDummyEffect)},
      {97, L"concave mirror - smooth", L"Geometric Effects", typeid(CRemapEffects)},
      {103, L"Pseudo 3D", L"Geometric Effects", typeid(CPlaneRemapEffect)},
      {57, L"mercury", L"Colour Effects", typeid(CPalEffects)},
      {113, L"Musicolors", L"Colour Effects", typeid(CParamPalEffects)},
      {126, L"prev color", L"Colour Effects", typeid(CShiftParamPal)},
      {108, L"color fade 4", L"Colour Effects", typeid(CFarbFade)},
      {114, L"color enhance 3", L"Colour Effects", typeid(CColorEnh)},
      {43, L"Echo", L"Echo & Motion Detection", typeid(CVidEffEcho)},
      {59, L"Foto löschen!", L"Echo & Motion Detection", typeid(CMotionDetect)},
      {101, L"blue channel", L"Echo & Motion Detection", typeid(CFarbKanal)},
      {10, L"Feuer (kleine Auflösung)", L"Geometric Effects", typeid(CFireEffect)},
      // Brightness and contrast under the geometric heading, the sepia
      // mapping named like the rainbow.
      {14, L"Helligkeit", L"Geometric Effects", typeid(CGammaCorrect)},
      {13, L"Kontrast", L"Geometric Effects", typeid(CGammaCorrect)},
      {12, L"Gammakorrektur", L"Colour Effects", typeid(CGammaCorrect)},
      {24, L"rainbow", L"Colour Effects", typeid(CPalEffects)},
      {51, L"rainbow", L"Colour Effects", typeid(CPalEffects)},
      {130, L"Helle Bereiche ", L"Colour Effects", typeid(CGammaCorrect)},
      {131, L"Einfärben", L"Colour Effects", typeid(CHSVEffect)},
      {132, L"Farbtemperatur", L"Colour Effects", typeid(CColorTemperature)},
      {62, L"Visualizer - Automatic", L"Audio Visualization Effects", typeid(CAutomaticVisual)},
      {63, L"Visualizer - Nächster Visualizer", L"Audio Visualization Effects", typeid(CVisualAutomaticSwitch)},
      {96, L"Visualizer - Vorheriger Visualizer", L"Audio Visualization Effects", typeid(CVisualAutomaticSwitch)},
  };
  for (const Case& c : cases) {
    CVidEff* effect = ByKey(c.key);
    // Stops before the pointer is used if no effect has this key.
    ASSERT_NE(effect, nullptr) << c.key;
    EXPECT_EQ(effect->GetName(), c.name) << c.key;
    EXPECT_EQ(effect->GetCategory(), c.category) << c.key;
    // Dereferencing gives the class of the object itself, not CVidEff, and the match is exact: a
    // class derived from the listed one would fail.
    EXPECT_EQ(typeid(*effect), c.type) << c.key;
  }
  // "no effect": no key, no release keys, filed under "General".
  EXPECT_EQ(effects[0]->GetName(), L"no effect");
  EXPECT_EQ(effects[0]->GetCategory(), L"General");
  // Without a trigger key it is also the one entry of the published table, besides the reset
  // itself, that does not release key 23.
  EXPECT_FALSE(effects[0]->GetTriggerKeys().Any());
  EXPECT_FALSE(effects[0]->GetReleaseKeys().Any());
}

TEST_F(Catalogue, ClassValues) {
  // The casts in this test are not checked at run time: each key has to belong to an effect of the
  // class named. If a key moves to another class, change its cast too.
  EXPECT_EQ(static_cast<CStroboscop*>(ByKey(39))->GetMultiplier(), 8);
  EXPECT_EQ(static_cast<CStroboscop*>(ByKey(42))->GetMultiplier(), 1);
  EXPECT_EQ(static_cast<CStroboscop*>(ByKey(58))->GetMultiplier(), 0);
  EXPECT_EQ(static_cast<CRemapEffects*>(ByKey(49))->m_displacement, 14000);
  // Compares addresses: the effect has to point to the shared map itself, not to an equal copy.
  EXPECT_EQ(static_cast<CRemapEffects*>(ByKey(46))->m_map, &WarpMaps::SandMedium());
  EXPECT_EQ(static_cast<CRemapEffects*>(ByKey(97))->m_map, &WarpMaps::ConcaveMirrorSmooth());
  EXPECT_EQ(static_cast<CMoveConstant*>(ByKey(119))->m_followMusic, true);
  EXPECT_EQ(static_cast<CMoveConstant*>(ByKey(117))->m_followMusic, false);
  EXPECT_EQ(static_cast<CColorEnh*>(ByKey(116))->m_amount, 10);
  EXPECT_EQ(static_cast<CFarbFade*>(ByKey(107))->m_level, 10);
  EXPECT_EQ(static_cast<CFarbKanal*>(ByKey(102))->m_channelMode, 2);
  EXPECT_EQ(static_cast<CHSVEffect*>(ByKey(131))->m_hue, 100);
  EXPECT_EQ(static_cast<CHSVEffect*>(ByKey(131))->m_colourise, 1);
  // The fire's cell sizes show in their grids: 2 for the small one.
  struct Fire {
    int key, gridWidth;
  } fires[] = {{10, 32}, {11, 64}};
  for (const Fire& f : fires) {
    std::vector<uint8_t> frame(64 * 8 * 3, 0);
    // The grid follows the size of the frame, so a frame has to be applied before the width is
    // read. 64 pixels give 64 / 2 = 32 cells for key 10 and 64 / 1 = 64 for key 11. A row is 192
    // bytes, a multiple of four, so the buffer needs no padding.
    static_cast<CFireEffect*>(ByKey(f.key))->Apply(frame.data(), int(frame.size()), 64, 8, 1, nullptr);
    EXPECT_EQ(static_cast<CFireEffect*>(ByKey(f.key))->GridWidth(), f.gridWidth);
  }
  // The automatic visual's envelope: at once, full, no release.
  CVidEff* automatic = ByKey(62);
  EXPECT_EQ(automatic->GetDelay(), 0);
  EXPECT_EQ(automatic->GetDecay(), 0);
  EXPECT_EQ(automatic->GetSustain(), 255);
  EXPECT_EQ(automatic->GetRelease(), 0);
  EXPECT_NE(VidEffIplGroup(), nullptr);
  EXPECT_NE(VidEffStroboscopeGroup(), nullptr);
  EXPECT_NE(VidEffVisualSelectionGroup(), nullptr);
  // The accessor must return the very object that was registered under key 62.
  EXPECT_EQ(VidEffAutomaticVisual(), automatic);
}

TEST_F(Catalogue, ReleaseKeys) {
  // A sample from the groups of effects that replace each other. An effect lists the others of its
  // group and 23 but never itself: 34 releases 35, 36 and 37. The relation need not be mutual: 115
  // releases 106, while 106 does not release 115.
  struct Case {
    int key;
    VidEffKeySet release;
  } cases[] = {
      {32, Keys({23})},
      {34, Keys({23, 35, 36, 37})},
      {2, Keys({23, 1, 3})},
      {40, Keys({23, 7, 8, 9, 39, 41, 42})},
      {46, Keys({23, 45, 47})},
      {125, Keys({23, 126})},
      {106, Keys({23, 104, 107, 108})},
      {115, Keys({23, 104, 106, 107})},
      {101, Keys({23, 100, 102})},
      {132, Keys({23})},
      {62, Keys({})},
      {96, Keys({})},
  };
  for (const Case& c : cases) EXPECT_TRUE(ByKey(c.key)->GetReleaseKeys() == c.release) << c.key;
  // "reset all effects" releases every key but itself, the automatic
  // visual and the visualiser items.
  VidEffKeySet all = VidEffKeySet::Full();
  for (int k : {23, 62}) all = all.Remove(VidEffKeySet::Bit(k));
  // Keys 64 to 95 are the visualizer items. The switches 63 and 96 lie just outside this range and
  // stay in the set, so the reset does release them.
  for (int k = 64; k <= 95; ++k) all = all.Remove(VidEffKeySet::Bit(k));
  EXPECT_TRUE(ByKey(23)->GetReleaseKeys() == all);
  // Every other catalogue effect releases "reset all effects".
  for (size_t i = 2; i < 86; ++i) EXPECT_TRUE(effects[i]->GetReleaseKeys().Test(23)) << i;
}

TEST_F(Catalogue, VisualPresets) {
  auto* automatic = GetAutomaticVisual();
  ASSERT_NE(automatic, nullptr);
  struct Preset {
    const wchar_t* name;
    // The keys of visualizer items, 64 and up, can stand beside those of ordinary effects, such as
    // 43 for the echo or 3 for the symmetry.
    VidEffKeySet keys;
    int duration;
  } presets[] = {
      {L"Floating", Keys({64, 66, 72}), 15000},
      {L"Wasp", Keys({67, 70, 72}), 15000},
      {L"SpaceFlight 1", Keys({50, 65, 69, 70, 76}), 15000},
      {L"Inferno", Keys({73, 75}), 15000},
      {L"Big Bang", Keys({69, 72}), 5000},
      {L"Big Bang Bubble", Keys({67, 69, 72}), 10000},
      {L"SpecSpiral", Keys({69, 74}), 15000},
      {L"Psycho", Keys({43, 69, 74, 75}), 15000},
      {L"Rhythm", Keys({67, 73, 75}), 15000},
      {L"Wave", Keys({64, 65, 72}), 15000},
      {L"Sandstorm", Keys({45, 64, 65, 66, 73}), 15000},
      {L"Psycho", Keys({43, 74, 75}), 15000},
      {L"SpaceFlight", Keys({43, 66, 68, 69}), 15000},
      {L"Worms all Around - 1", Keys({67, 70, 72, 76}), 5000},
      {L"Worms all Around - 2", Keys({67, 70, 72, 76}), 5000},
      {L"Worms all Around - 3", Keys({67, 70, 72, 76}), 5000},
      {L"Worms all Around - 4", Keys({67, 70, 72, 76}), 5000},
      {L"Worms all Around - 5", Keys({67, 70, 72, 76}), 5000},
      {L"Worms all Around - 6", Keys({67, 70, 72, 76}), 5000},
      {L"Glitz", Keys({43, 65, 66, 67}), 15000},
      {L"Kaleidoscope", Keys({3, 64, 67, 72, 75}), 15000},
  };
  // The list is compared by position, because names do not identify a preset: "Psycho" occurs
  // twice, the first time with key 69 and the second time without it.
  const VidEffVisualEntry* entry = automatic->GetFirst();
  for (const Preset& p : presets) {
    // Ends the test if the list is shorter than the table, before the missing entry is read.
    ASSERT_NE(entry, nullptr) << p.name;
    EXPECT_EQ(entry->name, p.name);
    EXPECT_TRUE(entry->keys == p.keys) << p.name;
    EXPECT_EQ(entry->duration, p.duration) << p.name;
    entry = entry->next;
  }
  // After the last preset the link must be null; this catches a list longer than the table.
  EXPECT_EQ(entry, nullptr);
}
