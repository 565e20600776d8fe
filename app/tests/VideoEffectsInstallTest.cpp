// The engine's composed frame with the effect chain installed: a held
// effect key turns the slot's picture (beside ImageMagick's turn of the
// same picture), a pressed key runs its effect until its release.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "app/VideoEffectsInstall.h"
#include "app/tests/VideoEngineTestHost.h"
#include "video/PackedPicture.h"
#include "video/VideoComposition.h"
#include "video/VideoEngine.h"
#include "video/VideoEngineHost.h"
#include "visuals/effects/ColorEffects.h"
#include "video/VideoAudioAnalyzer.h"
#include "visuals/effects/EffPal.h"
#include "visuals/effects/IplEffects.h"
#include "visuals/effects/PaletteEffects.h"
#include "visuals/effects/StrobeEffects.h"
#include "visuals/effects/tests/TestFrames.h"
#include "visuals/effects/VisualEffects.h"
#include "visuals/effects/WarpEffects.h"
#include "playback/JorvoSetup.h"
#include "playback/SetupInfo.h"

namespace {

constexpr int kW = 96, kH = 64;

struct SPicture {
  BITMAPINFOHEADER* header = nullptr;
  SPicture() { CreatePackedPicture(&header, kW, kH, 24); }
  ~SPicture() { ReleasePackedPicture(header); }
  SPicture(const SPicture&) = delete;
  SPicture& operator=(const SPicture&) = delete;
  BYTE* Pixels() const { return PackedPicturePixels(header); }
  size_t Bytes() const { return static_cast<size_t>((kW * 3 + 3) & ~3) * kH; }
};

class CArrangement : public IVideoArrangement {
 public:
  CArrangement() {
    kinds[2] = kVideoKind;
    slot.flags1 = kVideoSlotAviFile;
    slot.flags2 = kVideoSlotActive;
  }
  int GetSlotKind(int n) override { return kinds[n]; }
  int GetSlotUsed(int n) override { return kinds[n] == kVideoKind ? 1 : 0; }
  SVideoSlot* GetVideoSlot(int n) override { return n == 2 ? &slot : nullptr; }
  int64_t GetPlayPositionSamples() override { return 0; }
  int GetPlayState() override { return 1; }
  std::wstring GetFilePath() override { return L"C:\\Songs\\effects.arr"; }
  int GetAviStreamLength(const SVideoSlot*) override { return 100; }
  const BITMAPINFOHEADER* GetAviFrame(const SVideoSlot*, int) override { return picture->header; }
  int kinds[kSlots] = {};
  SVideoSlot slot;
  SPicture* picture = nullptr;
};

// A deck plays: its arrangement is the engine's.
class CHost : public videotest::CProfileHost {
 public:
  CHost() { activePlaySlot = 1; }
  int GetActiveDeck() override { return 0; }
  IVideoArrangement* GetDeckArrangement(int deck) override { return deck == 0 ? arrangement : nullptr; }
  IVideoArrangement* arrangement = nullptr;
};

DWORD g_now = 1000;
DWORD FakeNow() { return g_now; }

VidEffDesc Desc(int key) {
  VidEffDesc d;
  d.triggerKeys = VidEffKeySet::Bit(key);
  return d;
}

// The composed frame as a test frame (same layout: bottom-up, padded rows).
effecttest::Frame Copy(const SPicture& picture) {
  effecttest::Frame f(kW, kH);
  std::memcpy(f.bytes.data(), picture.Pixels(), f.bytes.size());
  return f;
}

class VideoEffectsInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallVideoEffects();
    SetVideoEngineHost(&host);
    SetVideoEngineClock(&FakeNow);
    host.arrangement = &arrangement;
    arrangement.picture = &source;
    effecttest::Frame pattern(kW, kH);
    effecttest::Pattern(pattern);
    std::memcpy(source.Pixels(), pattern.bytes.data(), source.Bytes());
    engine = std::make_unique<CVideoEngine>();
  }
  void TearDown() override {
    engine.reset();
    SetVideoEngineClock(nullptr);
    SetVideoEngineHost(nullptr);
  }
  void Compose() {
    SVideoFrameRequest request;
    request.width = kW;
    request.height = kH;
    request.bufferA = bufferA.header;
    request.bufferB = bufferB.header;
    engine->RequestRedraw();
    ASSERT_EQ(engine->ComposeFrame(&request), 1);
    ASSERT_EQ(request.result, bufferA.header);
  }

  CHost host;
  CArrangement arrangement;
  SPicture source, bufferA, bufferB;
  std::unique_ptr<CVideoEngine> engine;
};

}  // namespace

TEST_F(VideoEffectsInstall, HeldKeyTurnsTheComposedFrame) {
  CRotate turn(Desc(37), 3);  // 60 degrees
  effecttest::Frame original = Copy(source), expected(kW, kH);
  ASSERT_TRUE(effecttest::Convert(original, {"-virtual-pixel", "black", "-filter", "point", "-interpolate",
                                             "bilinear", "-distort", "SRT", "48.5,31.5 1 -60"},
                                  expected));
  arrangement.slot.effectKeys[1] = 0x20;  // key 37
  Compose();
  effecttest::Frame composed = Copy(bufferA);
  int compared = 0, off = 0, black = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const double dx = x - 48.0, dy = y - 32.0, c = 0.5, s = std::sqrt(3.0) / 2;
      const double sx = 48.0 + c * dx + s * dy, sy = 32.0 - s * dx + c * dy;
      if (sx < -1 || sy < -1 || sx > kW || sy > kH) {
        for (int k = 0; k < 3; ++k) ASSERT_EQ(composed.At(x, y)[k], 0) << x << "," << y;
        ++black;
      } else if (sx > 1.5 && sy > 1.5 && sx < kW - 1.5 && sy < kH - 1.5) {
        for (int k = 0; k < 3; ++k) off += std::abs(composed.At(x, y)[k] - expected.At(x, y)[k]) > 3;
        ++compared;
      }
    }
  EXPECT_GT(black, 500);
  EXPECT_GT(compared, 3000);
  EXPECT_LE(off, compared * 3 / 100);
  // Released: the picture as it is.
  arrangement.slot.effectKeys[1] = 0;
  Compose();
  EXPECT_EQ(std::memcmp(bufferA.Pixels(), source.Pixels(), source.Bytes()), 0);
}

// The chain hands the engine's audio analysis to the effects: the music's
// colours map the slot's picture through the current video palette.
TEST_F(VideoEffectsInstall, EffectsReadTheFramesAudioAnalysis) {
  CParamPalEffects musicolors(Desc(200));
  arrangement.slot.effectKeys[6] = 1u << 8;  // key 200
  Compose();
  CEffPal* palette = engine->GetAudioAnalyzer()->GetCurrentPalette();
  ASSERT_NE(palette, nullptr);
  ASSERT_EQ(palette->IsLoaded(), 1);
  effecttest::Frame original = Copy(source), composed = Copy(bufferA);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint8_t* p = original.At(x, y);
      const uint8_t* want = palette->GetColor(p[0] + p[1] + p[2]);
      for (int k = 0; k < 3; ++k) ASSERT_EQ(composed.At(x, y)[k], want[k]) << x << "," << y;
    }
}

TEST_F(VideoEffectsInstall, PressedKeyRunsUntilItsRelease) {
  CFarbKanal green(Desc(40), 2);
  SVideoSlot& slot = arrangement.slot;
  slot.effectEvents[0].keys[1] = 0x100;  // key 40
  slot.effectEvents[0].sustain = 255;
  slot.effectEvents[0].kind = 1;
  for (int frame = 0; frame < 3; ++frame) {
    Compose();
    g_now += 40;
    EXPECT_EQ(slot.effectEvents[0].kind, 0);  // consumed on the first frame
    EXPECT_NE(slot.effectLayerId, 0);
    const BYTE* p = bufferA.Pixels();
    const BYTE* s = source.Pixels();
    for (int x = 0; x < kW; ++x) {
      ASSERT_EQ(p[3 * x], 0) << frame;
      ASSERT_EQ(p[3 * x + 1], s[3 * x + 1]) << frame;
      ASSERT_EQ(p[3 * x + 2], 0) << frame;
    }
  }
  slot.effectEvents[0].kind = 2;
  Compose();
  EXPECT_EQ(std::memcmp(bufferA.Pixels(), source.Pixels(), source.Bytes()), 0);
}

// A strobe effect that runs holds the layer's source on the next frame:
// the composed frame keeps the picture it had, though the slot's picture
// changed; the frame after the key's release shows the new picture.
TEST_F(VideoEffectsInstall, StrobeHoldsTheSourceForTheNextFrame) {
  CMarkerStrob marker(Desc(45));
  SVideoSlot& slot = arrangement.slot;
  slot.effectKeys[1] = 1u << 13;  // key 45
  Compose();
  std::vector<BYTE> first(bufferA.Pixels(), bufferA.Pixels() + source.Bytes());
  EXPECT_EQ(std::memcmp(first.data(), source.Pixels(), source.Bytes()), 0);
  EXPECT_EQ(slot.noSource, 1);
  std::memset(source.Pixels(), 77, source.Bytes());  // the slot's next picture
  Compose();
  EXPECT_EQ(std::memcmp(bufferA.Pixels(), first.data(), first.size()), 0) << "the held frame";
  slot.effectKeys[1] = 0;
  Compose();  // still held from the last frame; the flag goes back now
  EXPECT_EQ(slot.noSource, 0);
  Compose();
  EXPECT_EQ(bufferA.Pixels()[100], 77);
}

// The engine's effects for pictures: the effects of a key set at full
// strength with the stored parameters; refused without the installation.
TEST_F(VideoEffectsInstall, PicturesTakeTheEffectsOfAKeySet) {
  CGammaCorrect gamma(Desc(50), 0);  // switchable: strength, position, width, partial range
  CFarbKanal red(Desc(51), 0);
  CColorEnh brighten(Desc(52), 40);
  std::vector<BYTE> pixels(source.Pixels(), source.Pixels() + source.Bytes());
  std::vector<BYTE> expected = pixels;
  DWORD keys[8] = {};
  keys[1] = (1u << 18) | (1u << 19) | (1u << 20);  // keys 50, 51 and 52
  VidEffParamList parameters;
  VidEffParam strength;
  strength.keys = VidEffKeySet::Bit(50);
  strength.id = 0;
  strength.SetInt(-12000);
  parameters.Add(strength);
  ASSERT_EQ(engine->ApplyEffectChain(keys, pixels.data(), int(pixels.size()), kW, kH, 5155, &parameters), 1);
  // Newest registration first: the brightening, the channel filter, the curve.
  for (BYTE& b : expected) b = static_cast<BYTE>(std::min(255, b + 40));
  for (size_t i = 0; i + 2 < expected.size(); i += 3) expected[i] = expected[i + 1] = 0;
  CColorCorrector corrector;
  corrector.SetMode(2, -12000, 0, 0);
  corrector.ApplyCurve(CColorCorrector::eAllBytes, expected.data(), kW, kH, (kW * 3 + 3) & ~3);
  EXPECT_EQ(pixels, expected);
  const VideoEffectDirect installed = SetVideoEffectDirect(nullptr);
  EXPECT_EQ(engine->ApplyEffectChain(keys, pixels.data(), int(pixels.size()), kW, kH, 5155, nullptr), 0);
  SetVideoEffectDirect(installed);
}

// The mirror, flip and negative entries of the catalogue reach the bitmap
// effects of their flag word: the composed frame beside ImageMagick's
// picture of the same operation (the frame is bottom-up, so its vertical
// flip is ImageMagick's -flip of the file as written).
TEST_F(VideoEffectsInstall, OldEffectsRunTheBitmapEffectsOfTheirKey) {
  struct Case {
    int key;
    std::vector<std::string> options;
  };
  const Case cases[] = {{16, {"-negate"}}, {4, {"-flip"}}, {5, {"-flop"}}};
  for (const Case& c : cases) {
    COldEffect effect(Desc(c.key));
    effecttest::Frame original = Copy(source), expected(kW, kH);
    ASSERT_TRUE(effecttest::Convert(original, c.options, expected));
    std::fill(std::begin(arrangement.slot.effectKeys), std::end(arrangement.slot.effectKeys), 0u);
    arrangement.slot.effectKeys[0] = 1u << c.key;
    Compose();
    EXPECT_EQ(std::memcmp(bufferA.Pixels(), expected.bytes.data(), source.Bytes()), 0) << "key " << c.key;
  }
}

// The stroboscopes time by the active deck's arrangement tempo, pitch
// included; no arrangement gives no tempo.
TEST(VideoEffectsTempo, TheArrangementsCurrentTempo) {
  EXPECT_EQ(ArrangementTempo(nullptr), 0.0);
  CJorvoSetup setup;
  CSetupInfo* content = setup.GetContent();
  content->Reset(0);  // an empty song at 120 beats per minute
  content->Release();
  EXPECT_DOUBLE_EQ(ArrangementTempo(&setup), 120.0);
  setup.SetPitch(25.0);
  EXPECT_DOUBLE_EQ(ArrangementTempo(&setup), 150.0);
}

namespace {

// Frames of 64 x 48 through the chain with one key, the changed pixels
// counted inside and outside a radius around a point (y from the top).
struct SChanged {
  int inside = 0, outside = 0;
};
SChanged Changed(const effecttest::Frame& a, const effecttest::Frame& b, int x, int y, int radius) {
  SChanged c;
  for (int row = 0; row < a.height; ++row)
    for (int col = 0; col < a.width; ++col) {
      const size_t i = size_t(row) * a.stride + col * 3;
      if (std::memcmp(&a.bytes[i], &b.bytes[i], 3) == 0) continue;
      const int fromTop = a.height - 1 - row;
      const bool near = (col - x) * (col - x) + (fromTop - y) * (fromTop - y) <= radius * radius;
      ++(near ? c.inside : c.outside);
    }
  return c;
}

effecttest::Frame ThroughKey(int key) {
  effecttest::Frame f(64, 48);
  effecttest::Pattern(f);
  VideoEffectsChain().ApplyDirect(VidEffKeySet::Bit(key), f.bytes.data(), f.Size(), f.width, f.height, 1, nullptr,
                                  nullptr);
  return f;
}

}  // namespace

// The five interactive visuals are in the chain under their keys and
// names; the engine's click (a left press or a drag) dents the picture
// around the point for displace A (radius 20), and the dents stay from
// frame to frame until a right press resets them.
// The catalogue and the interactive visuals live in the process-wide effect
// registry: a test that makes them ends the registry when it ends, as the
// engine's shut-down does, so no later test meets their trigger keys.
struct SRegistryEndsWithTheTest {
  ~SRegistryEndsWithTheTest() { CVidEff::DestroyAll(); }
};

TEST(VideoInteractiveVisuals, ClicksDentThePictureUntilTheRightButtonResets) {
  SRegistryEndsWithTheTest registryEnds;
  InstallVideoEffects();
  CreateInteractiveVisualsOnce();
  {
    VidEffRegistry::SharedLock lock;
    const struct {
      int key;
      const wchar_t* name;
    } expected[] = {{105, L"Paint Mouse Response"}, {109, L"Mouse Displace A"}, {110, L"Mouse Displace B"},
                    {111, L"Mouse Displace C"}, {112, L"Mouse IsoSpeed"}};
    for (const auto& e : expected) {
      bool found = false;
      for (int i = 0; i < VidEffRegistry::EffectCount() && !found; ++i) {
        CVidEff* effect = VidEffRegistry::EffectAt(i);
        found = effect->GetName() == e.name && effect->GetTriggerKeys().Test(e.key);
      }
      EXPECT_TRUE(found) << e.key;
    }
  }
  const VideoInteractiveVisuals visuals = GetVideoInteractiveVisuals();
  ASSERT_NE(visuals.click, nullptr);
  ASSERT_NE(visuals.reset, nullptr);
  const effecttest::Frame plain = ThroughKey(109);
  visuals.click(32, 20);
  const effecttest::Frame dented = ThroughKey(109);
  const SChanged first = Changed(plain, dented, 32, 20, 21);
  EXPECT_GT(first.inside, 50);
  EXPECT_EQ(first.outside, 0);
  // No new click: the dent stays.
  const effecttest::Frame kept = ThroughKey(109);
  EXPECT_EQ(kept.bytes, dented.bytes);
  // A click at the edge only clears the pending click.
  visuals.click(0, 10);
  EXPECT_EQ(ThroughKey(109).bytes, dented.bytes);
  visuals.reset();
  EXPECT_EQ(ThroughKey(109).bytes, plain.bytes) << "the right button drops the dents";
}

// The effect registry ends with its engine and deletes every effect, the
// five interactive visuals among them: until the next start the engine's
// mouse reaches none of them, and the next engine start makes them again,
// so a click of the second engine dents its pictures as the first did.
TEST(VideoInteractiveVisuals, ASecondEngineStartAfterTheRegistryEndedMakesThemAgain) {
  SRegistryEndsWithTheTest registryEnds;
  InstallVideoEffects();
  BuildVideoEffectCatalogueOnce();
  CreateInteractiveVisualsOnce();
  const int registered = [] {
    VidEffRegistry::SharedLock lock;
    return VidEffRegistry::EffectCount();
  }();
  const effecttest::Frame plain = ThroughKey(109);
  CVidEff::DestroyAll();
  EXPECT_EQ(GetVideoInteractiveVisuals().click, nullptr) << "the registry's end leaves no hook to deleted visuals";
  EXPECT_EQ(GetVideoInteractiveVisuals().reset, nullptr);
  auto count = [] {
    VidEffRegistry::SharedLock lock;
    int found = 0;
    for (int i = 0; i < VidEffRegistry::EffectCount(); ++i) {
      const VidEffKeySet keys = VidEffRegistry::EffectAt(i)->GetTriggerKeys();
      for (int key : {105, 109, 110, 111, 112}) found += keys.Test(key) ? 1 : 0;
    }
    return found;
  };
  EXPECT_EQ(count(), 0);
  // The second engine's start, as the engine host makes it.
  BuildVideoEffectCatalogueOnce();
  EXPECT_NE(VidEffIplGroup(), nullptr) << "the catalogue's groups are made again";
  CreateInteractiveVisualsOnce();
  EXPECT_EQ(count(), 5);
  {
    VidEffRegistry::SharedLock lock;
    EXPECT_EQ(VidEffRegistry::EffectCount(), registered) << "the catalogue and the five, once each";
  }
  const VideoInteractiveVisuals visuals = GetVideoInteractiveVisuals();
  ASSERT_NE(visuals.click, nullptr);
  visuals.click(32, 20);
  const SChanged dent = Changed(plain, ThroughKey(109), 32, 20, 21);
  EXPECT_GT(dent.inside, 50);
  EXPECT_EQ(dent.outside, 0);
  CreateInteractiveVisualsOnce();  // a start while they live makes no second set
  EXPECT_EQ(count(), 5);
  visuals.reset();
  EXPECT_EQ(ThroughKey(109).bytes, plain.bytes);
}
