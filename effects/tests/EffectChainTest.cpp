/*
 * Runs single effects and chains of effects on interleaved float stereo blocks and checks samples,
 * latency, error codes and ownership. An effect has to be started globally before Calc will work,
 * and Calc then processes the request's buffer in place. With latency, an effect keeps input back
 * in its block buffer, so output comes out later by that amount and begins with silence. A chain
 * passes start, stop, switching and release on to its members, so most tests release just the
 * chain. The later tests cover a buffer run dry, positions in a chain, copying and parameter
 * changes from a second thread.
 */
#include "effects/EffectChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <thread>
#include <vector>

#include "effects/BasicEffects.h"
#include "effects/EffectBlockBuffer.h"
#include "effects/EffectFactory.h"
#include "effects/tests/TestEffects.h"

namespace {

using effecttest::GainEffect;
using effecttest::StartFloatStereo;

constexpr double kPi = 3.14159265358979323846;
int g_fillContext[4] = {};

// Interleaved float stereo: left 440 Hz, right 1 kHz, at 16-bit scale.
std::vector<float> Tone(int frames) {
  // Two floats per frame: left at even indexes, right at odd ones. Index / 2 is the frame number.
  std::vector<float> v(size_t(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    v[size_t(i) * 2] = float(12000.0 * std::sin(2 * kPi * 440.0 * i / 44100.0));
    v[size_t(i) * 2 + 1] = float(8000.0 * std::sin(2 * kPi * 1000.0 * i / 44100.0));
  }
  return v;
}

// Runs `input` through `effect` in blocks of `blockFrames`.
std::vector<float> RunBlocks(CAudioEffect* effect, const std::vector<float>& input, int blockFrames) {
  std::vector<float> out = input;
  // at counts floats, not frames or bytes, hence the factor 2 here and the factor 4 for the byte
  // length.
  for (size_t at = 0; at < out.size(); at += size_t(blockFrames) * 2) {
    EffectCalcRequest request;
    request.buffer = out.data() + at;
    // The last block may be short: 44100 frames in blocks of 1024 leave 68 frames, which is 544
    // bytes.
    request.bytes = int(std::min(size_t(blockFrames) * 2, out.size() - at) * 4);
    request.fillContext = g_fillContext;
    const int r = effect->Calc(request);
    EXPECT_EQ(r, request.bytes);
  }
  return out;
}

// The cast is unchecked, so id 1 has to stay the id that creates a chain.
CAudioEffChain* NewChain() { return static_cast<CAudioEffChain*>(CreateEffect(1, nullptr)); }

TEST(EffectChain, VolumeConverterAndNullPassTheToneUnchanged) {
  // Id 0 adds no member, so four ids give a chain of three.
  const int ids[] = {192, 15, 0, 3};
  auto* chain = static_cast<CAudioEffChain*>(CreateEffectChain(ids, 4, nullptr));
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(chain->GetCount(), 3);
  ASSERT_EQ(StartFloatStereo(chain), 0);
  EXPECT_EQ(chain->GetLatency(true), 0);
  const std::vector<float> input = Tone(44100);
  const std::vector<float> out = RunBlocks(chain, input, 1024);
  for (size_t i = 0; i < input.size(); ++i)
    ASSERT_EQ(out[i], input[i]) << "sample " << i;
  chain->Release();
}

// Two gains with latencies: the chain's latency is their sum and the output
// is the product of the gains applied to the input delayed by that sum.
TEST(EffectChain, LatencyIsTheSumAndTheOutputIsDelayed) {
  CAudioEffChain* chain = NewChain();
  chain->Append(new GainEffect(0.5f, 100));
  chain->Append(CreateEffect(3, nullptr));  // switched off: passes through
  chain->Append(new GainEffect(1.5f, 28));
  ASSERT_EQ(StartFloatStereo(chain), 0);
  EXPECT_EQ(chain->GetLatency(true), 128);
  const std::vector<float> input = Tone(20000);
  const std::vector<float> out = RunBlocks(chain, input, 512);
  for (size_t frame = 0; frame < 20000; ++frame)
    for (size_t c = 0; c < 2; ++c) {
      // The first 128 frames are silence. Frame 128 then carries input frame 0 times 0.75, for
      // both channels.
      const float expected = frame < 128 ? 0.0f : input[(frame - 128) * 2 + c] * 0.5f * 1.5f;
      ASSERT_NEAR(out[frame * 2 + c], expected, 1e-3) << "frame " << frame;
    }
  chain->Release();
}

TEST(EffectBlocks, DelayedModeStartsWithSilence) {
  auto* e = new GainEffect(2.0f, 128);  // 128 float stereo frames: 1024 bytes
  ASSERT_EQ(StartFloatStereo(e), 0);
  EXPECT_EQ(e->GetDelayBytes(), 1024);
  std::vector<float> block = Tone(512);
  const std::vector<float> input = block;
  EffectCalcRequest request{block.data(), 4096, -1, g_fillContext, nullptr};
  ASSERT_EQ(e->Calc(request), 4096);
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(block[size_t(i)], 0.0f);
  for (int i = 256; i < 1024; ++i)
    ASSERT_FLOAT_EQ(block[size_t(i)], 2.0f * input[size_t(i - 256)]);
  // 4096 bytes went in, and 3072 of them came out behind 1024 bytes of silence, so 1024 are still
  // held.
  EXPECT_EQ(e->GetBufferedBytes(), 1024);
  e->Release();
}

TEST(EffectBlocks, CalcArgumentsAndModes) {
  auto* e = new GainEffect(1.0f, 0);
  float data[256] = {};
  // 3 bytes do not even make one float. The length is checked before the play state: this effect
  // has not been started, yet the answer is -3 and not -4.
  EffectCalcRequest shortBlock{data, 3, -1, g_fillContext, nullptr};
  EXPECT_EQ(e->Calc(shortBlock), -3);
  EffectCalcRequest request{data, 1024, -1, g_fillContext, nullptr};
  EXPECT_EQ(e->Calc(request), -4);  // not globally playing
  AudioPlayFormat fill;
  fill.mode = kPlayModeFill;
  ASSERT_EQ(e->GlobalPlayStart(&fill), 0);
  e->SetInfo(4, 7);
  e->SetInfo(5, 7);
  // In fill mode Calc refuses with -14 even though the effect is globally playing, while a direct
  // CalcBlock call is still accepted.
  EXPECT_EQ(e->Calc(request), -14);
  EXPECT_EQ(e->CalcBlock(data, 0, g_fillContext, nullptr), 1);
  e->Release();
}

TEST(EffectBlocks, CalcStartsLocalPlayOnDemand) {
  auto* e = new GainEffect(3.0f, 0);
  AudioPlayFormat format;
  format.mode = kPlayModeDelayed;
  ASSERT_EQ(e->GlobalPlayStart(&format), 0);
  e->SetInfo(4, 7);
  e->SetInfo(5, 7);
  float data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EffectCalcRequest request{data, 32, -1, g_fillContext, nullptr};
  // Only the global start was made. Calc does the local start itself, which the state word shows
  // afterwards, while GetState still reports EFFECT_OPENED.
  ASSERT_EQ(e->Calc(request), 32);
  EXPECT_TRUE(e->GetStateWord() & EFFECT_LOCAL_PLAYING);
  EXPECT_EQ(data[0], 3.0f);
  EXPECT_EQ(data[7], 24.0f);
  EXPECT_EQ(e->GetState(), EFFECT_OPENED);
  e->Release();
}

// Switched off after it built up a delay, an effect hands back what it still
// holds, then silence, and its counters agree again.
TEST(EffectBlocks, SwitchedOffEffectDrainsItsBuffer) {
  auto* e = new GainEffect(2.0f, 64);  // 512 bytes of delay
  ASSERT_EQ(StartFloatStereo(e), 0);
  std::vector<float> first = Tone(256);
  const std::vector<float> input = first;
  EffectCalcRequest request{first.data(), 2048, -1, g_fillContext, nullptr};
  ASSERT_EQ(e->Calc(request), 2048);
  ASSERT_EQ(e->GetBufferedBytes(), 512);
  // Switching off between two blocks leaves 512 bytes of unprocessed input in the buffer. They are
  // the last 128 of the 512 floats handed in, hence the offset 384 below.
  e->SetEnabled(false, 0, false);
  std::vector<float> second(512, 7.0f);
  request.buffer = second.data();
  ASSERT_EQ(e->Calc(request), 2048);
  // 128 held floats come back unprocessed, the new block follows them.
  for (int i = 0; i < 128; ++i)
    ASSERT_EQ(second[size_t(i)], input[size_t(384 + i)]) << i;
  for (int i = 128; i < 512; ++i)
    ASSERT_EQ(second[size_t(i)], 7.0f) << i;
  // The counters balance when the bytes taken in equal those put out plus those still waiting in
  // the block buffer.
  EXPECT_EQ(e->GetBytesTakenIn(), e->GetBytesPutOut() + e->GetBlockBuffer()->Available());
  e->Release();
}

TEST(EffectBlocks, BypassedEffectWithoutResourcesHasNoLatency) {
  auto* e = new GainEffect(1.0f, 300);
  // Bypass is set before the start, so the start succeeds without acquiring local resources, and
  // the effect's 300 frames do not count until bypass is lifted.
  e->SetBypass(true, 0, false);
  ASSERT_EQ(StartFloatStereo(e), 0);
  EXPECT_FALSE(e->GetStateWord() & EFFECT_LOCAL_RESOURCES);
  EXPECT_EQ(e->RecomputeLatency(), 0);
  e->SetBypass(false, 0, false);
  EXPECT_EQ(e->RecomputeLatency(), 300);
  e->Release();
}

TEST(EffectBlocks, ConvertLength) {
  // The codes scale the length by their sample sizes: 7 to 6 doubles it, 4 to 7 quarters it. Equal
  // codes return it unchanged, even 9, which gives 0 when paired with 7.
  EXPECT_EQ(CAudioEffect::ConvertLength(400, 7, 6), 800);
  EXPECT_EQ(CAudioEffect::ConvertLength(400, 4, 7), 100);
  EXPECT_EQ(CAudioEffect::ConvertLength(400, 9, 9), 400);
  EXPECT_EQ(CAudioEffect::ConvertLength(400, 9, 7), 0);
}

TEST(EffectChain, FindFirst) {
  CAudioEffChain* chain = NewChain();
  EXPECT_EQ(chain->FindFirst(4, 0), nullptr);
  CAudioEffect* off = CreateEffect(3, nullptr);
  chain->Append(off);
  EXPECT_EQ(chain->FindFirst(4, 0x20), off);  // filter 4 ignores the flags
  // With filter 0 the flag 0x20 skips effects that are switched off, and off is the sole member so
  // far.
  EXPECT_EQ(chain->FindFirst(0, 0x20), nullptr);
  CAudioEffChain* nested = NewChain();
  CAudioEffect* inner = new GainEffect(1.0f, 0, 0, 101);
  nested->Append(inner);
  CAudioEffect* volume = CreateEffect(192, nullptr);
  chain->Append(nested);
  chain->Append(volume);
  // The search goes into the nested chain and returns its member, not the nested chain itself.
  EXPECT_EQ(chain->FindFirst(0, 0x20), inner);
  EXPECT_EQ(chain->FindFirst(101, 0), inner);
  EXPECT_EQ(chain->FindFirst(192, 0), volume);
  EXPECT_EQ(chain->FindFirst(100, 0x10), nullptr);  // by range, nested chains are not searched
  EXPECT_EQ(chain->FindFirst(0, 0), off);
  // FindNext carries on from where the last FindFirst stopped, so these calls depend on their
  // order: off, inner, volume, then null.
  EXPECT_EQ(chain->FindNext(0, 0), inner);
  EXPECT_EQ(chain->FindNext(0, 0), volume);
  EXPECT_EQ(chain->FindNext(0, 0), nullptr);
  // GetAt counts direct members only: off is 0, the nested chain 1, volume 2.
  EXPECT_EQ(chain->GetAt(2), volume);
  EXPECT_EQ(chain->GetAt(3), nullptr);
  chain->Release();
}

TEST(EffectChain, BypassStopsAtARefusingMember) {
  CAudioEffChain* empty = NewChain();
  EXPECT_TRUE(empty->SetBypass(true, 0, false));
  EXPECT_FALSE(empty->IsBypassed(1));
  EXPECT_FALSE(empty->IsBypassed(0));
  empty->Release();

  const int ids[] = {192, 15, 3};
  auto* chain = static_cast<CAudioEffChain*>(CreateEffectChain(ids, 3, nullptr));
  CAudioEffect* volume = chain->GetAt(0);
  CAudioEffect* null = chain->GetAt(2);
  // The member with id 15 refuses. The volume before it has already been bypassed and is not set
  // back, the one after it is never reached, and the chain's own switch bit stays clear.
  EXPECT_FALSE(chain->SetBypass(true, 0, false));
  EXPECT_TRUE(volume->IsBypassed());
  EXPECT_FALSE(null->IsBypassed());
  EXPECT_FALSE(chain->IsBypassed(1));
  EXPECT_FALSE(chain->TestSwitchBits(kSwitchBypass));

  CAudioEffChain* two = NewChain();
  two->Append(CreateEffect(192, nullptr));
  two->Append(CreateEffect(3, nullptr));
  EXPECT_TRUE(two->SetBypass(true, 0, false));
  EXPECT_TRUE(two->IsBypassed(1));
  EXPECT_FALSE(two->IsBypassed(0));
  // The argument does not mean the same in setter and query. SetBypass with 0 switches the
  // members, which IsBypassed(1) reports; SetBypass with 1 switches what IsBypassed(0) reports.
  EXPECT_TRUE(two->SetBypass(true, 1, false));
  EXPECT_TRUE(two->IsBypassed(0));
  two->Release();
  chain->Release();
}

TEST(EffectChain, RemoveAndRelease) {
  int releases = 0;
  CAudioEffChain* chain = NewChain();
  auto* a = new GainEffect(1.0f, 0);
  auto* b = new GainEffect(1.0f, 0);
  auto* c = new GainEffect(1.0f, 0);
  for (GainEffect* e : {a, b, c}) {
    e->releaseCounter = &releases;
    chain->Append(e);
  }
  // Appending marked the chain as modified. Passing true resets that, so the checks below show
  // that failed removals leave the mark alone and a successful one sets it.
  chain->GetModified(true);
  auto* stranger = new GainEffect(1.0f, 0);
  EXPECT_EQ(chain->Remove(stranger, true), -7);
  EXPECT_EQ(chain->Remove(nullptr, true), -16);
  EXPECT_EQ(chain->GetCount(), 3);
  EXPECT_EQ(chain->GetModified(false), 0);
  // false takes b out without releasing it, so the caller now owns b and has to release it.
  EXPECT_EQ(chain->Remove(b, false), 0);
  EXPECT_EQ(chain->GetCount(), 2);
  EXPECT_EQ(chain->GetModified(false), 1);
  EXPECT_EQ(chain->GetAt(1), c);
  EXPECT_EQ(releases, 0);
  // b is cut off from the counter first, so the final count of 2 stands for a and c, released by
  // the chain.
  b->releaseCounter = nullptr;
  b->Release();
  stranger->Release();
  ASSERT_EQ(StartFloatStereo(chain), 0);
  EXPECT_EQ(chain->Release(), 0);
  EXPECT_EQ(releases, 2);
}

TEST(EffectChain, StartsAndStopsItsMembers) {
  CAudioEffChain* chain = NewChain();
  auto* a = new GainEffect(1.0f, 0);
  chain->Append(a);
  // Clone(0) adds a reference to the same object instead of copying it, so a count of 1 is left
  // once the chain has released its own.
  a->Clone(0);  // keep it readable after the chain is gone
  ASSERT_EQ(StartFloatStereo(chain), 0);
  EXPECT_TRUE(a->GetStateWord() & EFFECT_GLOBAL_PLAYING);
  EXPECT_TRUE(a->GetStateWord() & EFFECT_LOCAL_PLAYING);
  EXPECT_EQ(chain->LocalPlayStop(), 0);
  EXPECT_FALSE(a->GetStateWord() & EFFECT_LOCAL_PLAYING);
  EXPECT_EQ(chain->GlobalPlayStop(), 0);
  EXPECT_FALSE(a->GetStateWord() & EFFECT_GLOBAL_PLAYING);
  EXPECT_EQ(a->globalStops, 1);
  chain->Release();
  EXPECT_EQ(a->GetReferenceCount(), 1);
  a->Release();
}

}  // namespace

namespace {

// A call that hands in less than it asks back runs the block buffer dry:
// the block is silence, and the buffer is rebuilt with the delay's worth
// of the most recent input, which comes out first in the next block.
TEST(EffectBlocks, DryBlockBufferIsRebuilt) {
  auto* e = new GainEffect(2.0f, 64);  // 512 bytes of delay
  ASSERT_EQ(StartFloatStereo(e), 0);
  std::vector<float> block = Tone(512);
  EffectCalcRequest request{block.data(), 4096, -1, g_fillContext, nullptr};
  ASSERT_EQ(e->Calc(request), 4096);
  std::vector<float> partial(1024);
  for (size_t i = 0; i < partial.size(); ++i)
    partial[i] = float(i + 1);
  request.buffer = partial.data();
  // Here wanted is the number of bytes handed in, while bytes stays at 4096 as the size asked
  // back. The 512 held bytes and these 1024 make 1536, too few for the block, so Calc returns -15
  // and fills all 1024 floats with silence.
  request.wanted = 1024;
  EXPECT_EQ(e->Calc(request), -15);
  for (float x : partial)
    ASSERT_EQ(x, 0.0f);
  EXPECT_FALSE(e->GetBlockBuffer()->Underrun());
  EXPECT_EQ(e->GetBufferedBytes(), 512);
  std::vector<float> next(1024, 5.0f);
  request.buffer = next.data();
  // The request is reused, so the input size has to go back to -1, with which the whole block
  // counts as input.
  request.wanted = -1;
  ASSERT_EQ(e->Calc(request), 4096);
  // The last 128 floats of the 256 handed in (values 129..256), doubled.
  for (int i = 0; i < 128; ++i)
    ASSERT_EQ(next[size_t(i)], 2.0f * float(129 + i)) << i;
  for (int i = 128; i < 1024; ++i)
    ASSERT_EQ(next[size_t(i)], 10.0f) << i;
  e->Release();
}

}  // namespace

namespace {

TEST(EffectChain, InsertAtAPosition) {
  CAudioEffChain* chain = NewChain();
  CAudioEffect* a = CreateEffect(192, nullptr);
  CAudioEffect* b = CreateEffect(3, nullptr);
  CAudioEffect* c = CreateEffect(15, nullptr);
  CAudioEffect* d = CreateEffect(17, nullptr);
  EXPECT_EQ(chain->Insert(nullptr, nullptr, true), -2);
  chain->Append(b);
  EXPECT_EQ(chain->Insert(a, b, false), 0);  // before the first
  // The flag chooses the side of the reference member: true inserts after it, false before it. The
  // order grows from b to a b, then a c b, then a c d b.
  EXPECT_EQ(chain->Insert(c, a, true), 0);   // between a and b
  EXPECT_EQ(chain->Insert(d, b, false), 0);  // between c and b
  CAudioEffect* stranger = CreateEffect(3, nullptr);
  // The reference has to be a member already. After a refusal the chain has not taken the effect
  // over, so the caller still releases it.
  EXPECT_EQ(chain->Insert(stranger, stranger, true), -7);
  stranger->Release();
  const CAudioEffect* expected[] = {a, c, d, b};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(chain->GetAt(i), expected[i]) << i;
  chain->Release();
}

TEST(EffectChain, FullCopyCopiesTheMembers) {
  const int ids[] = {192, 101};
  CAudioEffect* chain = CreateEffectChain(ids, 2, nullptr);
  auto* original = static_cast<CAudioEffChain*>(chain);
  original->GetAt(0)->SetParamValueById(1, -3.0f, true);
  // Unlike Clone(0), Clone(4) makes a new chain with members of its own that carry the current
  // parameter values. Both chains have to be released.
  auto* copy = static_cast<CAudioEffChain*>(chain->Clone(4));
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->GetCount(), 2);
  EXPECT_NE(copy->GetAt(0), original->GetAt(0));
  EXPECT_EQ(copy->GetAt(1)->GetEffectId(), 101);
  EXPECT_FLOAT_EQ(copy->GetAt(0)->GetParamValueByIndex(1), -3.0f);
  copy->Release();
  chain->Release();
}

// The GUI thread changes the equaliser while the player clock thread runs
// blocks through the chain; the effect lock keeps every block whole.
TEST(EffectChain, ParameterChangesWhileProcessing) {
  const int ids[] = {192, 101};
  CAudioEffect* chain = CreateEffectChain(ids, 2, nullptr);
  CAudioEffect* eq = static_cast<CAudioEffChain*>(chain)->GetAt(1);
  // Effect 101 starts switched off, so without this the blocks would pass it by and the parameter
  // changes would not be put to the test.
  eq->SetEnabled(true, 0, false);
  ASSERT_EQ(StartFloatStereo(chain), 0);
  std::atomic<bool> done{false};
  std::thread gui([&] {
    for (int i = 0; !done; ++i) {
      // Ids 0 to 9 sweep from -12 to 12 and id 10 from 0.4 to 1.5, so the values keep changing
      // between blocks.
      eq->SetParamValueById(i % 10, float(i % 25) - 12.0f, true);
      eq->SetParamValueById(10, 0.4f + float(i % 12) * 0.1f, true);
    }
  });
  const std::vector<float> input = Tone(1024);
  bool finite = true;
  for (int block = 0; block < 400; ++block) {
    // Calc overwrites its buffer, so each block starts from a fresh copy; otherwise the gain would
    // pile up from block to block.
    std::vector<float> v = input;
    EffectCalcRequest request{v.data(), int(v.size() * 4), -1, g_fillContext, nullptr};
    ASSERT_EQ(chain->Calc(request), request.bytes);
    for (float x : v)
      finite = finite && std::isfinite(x) && std::fabs(x) < 1e9f;
  }
  // The thread loops until it sees done, so the flag has to be set before the join. The chain is
  // released after the join because the thread still uses eq until then.
  done = true;
  gui.join();
  EXPECT_TRUE(finite);
  chain->Release();
}

}  // namespace

namespace {

TEST(EffectChain, EnablingReachesTheMembers) {
  const int ids[] = {3, 101};
  auto* chain = static_cast<CAudioEffChain*>(CreateEffectChain(ids, 2, nullptr));
  // Argument 0 asks for the chain's own switch, which is on from the start. Argument 1 takes the
  // members into account and so gives false here.
  EXPECT_TRUE(chain->IsEnabled(0));
  EXPECT_FALSE(chain->IsEnabled(1));  // both members start switched off
  EXPECT_TRUE(chain->SetEnabled(true, 0, false));
  EXPECT_TRUE(chain->GetAt(0)->IsEnabled());
  EXPECT_TRUE(chain->GetAt(1)->IsEnabled());
  EXPECT_TRUE(chain->IsEnabled(1));
  // With 1 the members keep their own state, yet IsEnabled(1) turns false, so that query does not
  // depend on the members alone.
  EXPECT_TRUE(chain->SetEnabled(false, 1, false));
  EXPECT_FALSE(chain->IsEnabled(1));
  EXPECT_TRUE(chain->GetAt(1)->IsEnabled());
  chain->Release();
}

}  // namespace
