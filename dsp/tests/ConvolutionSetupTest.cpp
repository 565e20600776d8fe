// The convolution objects' set-up: lengths from the effect's parameters,
// the partition layout, ring and history lengths and the restarts that
// re-derive them; and the block convolution of the effects against
// numpy.convolve.

#include "dsp/ConvolutionSetup.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "dsp/BlockConvolver.h"
#include "dsp/Engine.h"
#include "dsp/Multiband.h"
#include "dsp/tests/PyJudge.h"

namespace {

// The room effect's parameters as far as the set-up reads them, at their
// defaults.
class RoomParams : public IMultibandEffectLink {
public:
  std::map<int, float> params = {{1000, 0},     {1004, 2},  {1007, 100},  {1014, 0},      {1017, 0},
                                 {1018, 128},   {1019, 32768}, {1020, 1}, {1022, 100000}, {1023, 8}};
  int rate = 44100;
  int applied = 0;
  int LinkEffectId() override { return 240; }
  bool LinkGetParam(int id, float* v) override {
    auto it = params.find(id);
    if (it == params.end()) return false;
    *v = it->second;
    return true;
  }
  bool LinkSetParam(int id, float v) override {
    if (!params.count(id)) return false;
    params[id] = v;
    return true;
  }
  bool LinkIsBypassed() override { return params[1000] > 0.5f; }
  void LinkApplyPendingChanges() override { ++applied; }
  int LinkPullInput(int, bool, void**, int) override { return 0; }
  void LinkLookAheadLengths(int* a, int* b) override { *a = *b = 0; }
  int LinkSampleRate() override { return rate; }
};

TEST(ConvolutionSetup, LengthsFromTheParameters) {
  const struct {
    float sampleLength, lengthPercent;
    int n2;  // L
    float storedSampleLength;
  } cases[] = {
      {100000, 100, 262144, 100000},      // part 100000, N 131072
      {8192, 5, 1024, 8192},              // part 409, N 512
      {20000000, 100, 33554432, 16777214},  // clamped first, then derived from 16777214
      {0, 100, 4, 0},                     // nothing to cover: N stays 2
  };
  for (const auto& c : cases) {
    RoomParams effect;
    effect.params[1022] = c.sampleLength;
    effect.params[1007] = c.lengthPercent;
    // The lengths alone (the largest would size rings of gigabytes).
    MBFXCore core;
    core.Init(kMultibandRoom, 1, 0, 2048);
    core.source = &effect;
    core.adapter->SetSource(&effect);
    SetConvolutionLengths(&core);
    const ConvolutionState& st = *core.convolution;
    EXPECT_EQ(st.partLength, c.n2) << c.sampleLength << " " << c.lengthPercent;
    EXPECT_EQ(effect.params[1023], static_cast<float>(c.n2)) << "convrt_N not written back";
    EXPECT_EQ(effect.params[1022], c.storedSampleLength);
    EXPECT_EQ(st.sampleRate, 44100);
    EXPECT_EQ(st.resampleTaps[0], 32);
    EXPECT_EQ(st.resampleTaps[1], 16);
  }
  // Through the object: the first block restarts, derives and applies the
  // effect's pending changes; the rate is the effect's.
  RoomParams effect;
  effect.rate = 48000;
  effect.params[1020] = 2;
  CFFTMBFXOBJRT_CCONVOLUTION_RT object;
  ASSERT_TRUE(object.PrepareBlock(&effect, 1, 0)) << "the first block did not restart";
  EXPECT_FALSE(object.RestartPending());
  EXPECT_GE(effect.applied, 1);
  EXPECT_EQ(object.Core()->convolution->sampleRate, 48000);
  EXPECT_EQ(object.Core()->convolution->resampleTaps[0], 128);
  EXPECT_EQ(object.Core()->convolution->resampleTaps[1], 32);
  EXPECT_EQ(effect.params[1023], 262144.0f);
}

TEST(ConvolutionSetup, RingAndHistoryLengthsForAnEngineBlock) {
  const int savedBlock = GetEngineBlockSize();
  SetEngineBlockSize(1024);
  RoomParams effect;  // L 262144, P 8 (parts of 32768), R2 2, E 0
  CFFTMBFXOBJRT_CCONVOLUTION_RT object;
  ASSERT_TRUE(object.PrepareBlock(&effect, 1, 0));
  const MBFXCore& core = *object.Core();
  const ConvolutionState& st = *core.convolution;
  EXPECT_EQ(st.partitionCount, 8);
  EXPECT_EQ(st.extraLength, 0);
  EXPECT_EQ(st.rateFactor, 2);
  EXPECT_EQ(st.rateReduction, 2);
  EXPECT_EQ(st.blockSamples[0], 2048);
  EXPECT_EQ(st.scheduleStart[0], 262144 / 8 + 6);
  EXPECT_EQ(core.channels.outputLength[0], 306240);
  EXPECT_EQ(core.channels.outputLength[1], 306240);
  EXPECT_EQ(core.channels.inputLength[0], 50864);
  EXPECT_EQ(core.channels.halfRateLength[0], 135168);
  EXPECT_EQ(st.historyLength[0], 131074);
  EXPECT_EQ(st.historyLength[1], 131074);
  EXPECT_EQ(st.wet[0].size(), 306240u);
  EXPECT_EQ(st.dry[0].size(), 50864u);
  EXPECT_EQ(st.halfRate[0].size(), 135168u);
  EXPECT_EQ(st.history[1].size(), 131074u);
  EXPECT_EQ(st.impulse[0].size(), 100000u);
  // Full rate: the half-rate rings and the histories hold L.
  effect.params[1004] = 1;
  object.PlayStart();
  ASSERT_TRUE(object.PrepareBlock(&effect, 1, 0));
  EXPECT_EQ(st.rateFactor, 1);
  EXPECT_EQ(core.channels.halfRateLength[0], 262144 + 4096);
  EXPECT_EQ(st.halfRate[0].size(), 262144u + 4096u) << "a restart kept the old buffers";
  // Play stop frees the rings and keeps the impulse.
  object.PlayStop();
  EXPECT_TRUE(st.wet[0].empty());
  EXPECT_EQ(st.impulse[0].size(), 100000u);
  SetEngineBlockSize(savedBlock);
}

TEST(ConvolutionSetup, PartitionLayouts) {
  ConvolutionState st;
  // Uniform: every partition the maximum, the last one reaching past.
  LayoutPartitions(0, 128, 32768, 100000, &st);
  EXPECT_EQ(st.partitionCount, 4);
  EXPECT_EQ(st.extraLength, 4 * 32768 - 100000);
  EXPECT_EQ(st.partitionOffsets[3], 3 * 32768);
  // Low latency: 128, 256, ... 32768, then 32768 until covered.
  LayoutPartitions(1, 128, 32768, 262144, &st);
  EXPECT_EQ(st.partitionSizes[0], 128);
  EXPECT_EQ(st.partitionSizes[8], 32768);
  EXPECT_EQ(st.partitionSizes[9], 32768);
  EXPECT_EQ(st.partitionCount, 9 + 7);
  EXPECT_EQ(st.extraLength, 65408 + 7 * 32768 - 262144);
  EXPECT_EQ(st.scheduleBase, 128);
  int64_t sum = 0;
  for (int i = 0; i < st.partitionCount; ++i) {
    EXPECT_EQ(st.partitionOffsets[i], sum) << i;
    sum += st.partitionSizes[i];
  }
  EXPECT_EQ(st.partitionSizes[st.partitionCount], 0) << "the table was not cleared past the count";
  // Bad bounds: a minimum of 0 counts as 1, a maximum below the minimum as
  // the minimum; the table never overflows.
  LayoutPartitions(0, 0, 0, 5000, &st);
  EXPECT_EQ(st.partitionCount, kConvolutionMaxPartitions);
  LayoutPartitions(0, 64, 16, 640, &st);
  EXPECT_EQ(st.partitionCount, 10);
}

TEST(ConvolutionSetup, RestartsOnLayoutAndFftMode) {
  RoomParams effect;
  CFFTMBFXOBJRT_CCONVOLUTION_RT object;
  ASSERT_TRUE(object.PrepareBlock(&effect, 1, 0));
  EXPECT_FALSE(object.PrepareBlock(&effect, 1, 0)) << "a block without change restarted";
  // The fast switch ("convrt_flagfft" without "convrt_flaglatency").
  effect.params[1014] = 1;
  EXPECT_TRUE(object.PrepareBlock(&effect, 1, 0));
  effect.params[1017] = 1;  // latency mode clears the fast switch
  EXPECT_TRUE(object.PrepareBlock(&effect, 1, 0));
  // A bypassed effect does not restart for the FFT mode.
  effect.params[1000] = 1;
  effect.params[1017] = 0;
  EXPECT_FALSE(object.PrepareBlock(&effect, 1, 0));
  // A new layout always does.
  EXPECT_TRUE(object.PrepareBlock(&effect, 2, 0));
  EXPECT_EQ(object.Core()->channelCount, 2);
  EXPECT_EQ(object.Core()->convolution->wet[1].size(), static_cast<size_t>(object.Core()->channels.outputLength[1]));
  // Clearing the history on a restart.
  object.Core()->convolution->outputHistoryCounters[0] = 5;
  object.Core()->convolution->keepHistory = 1;
  object.Core()->RestartConvolution(true);
  EXPECT_EQ(object.Core()->convolution->outputHistoryCounters[0], 0);
  EXPECT_EQ(object.Core()->convolution->keepHistory, 0);
  EXPECT_EQ(object.Core()->convolution->historyCleared, 1);
  EXPECT_TRUE(object.Core()->FreeImpulseScratch());
  EXPECT_EQ(object.Core()->GetImpulseScratchSize(), 0);
  // The headphone ear object is a core of kind 14 with the same set-up.
  CFFTMBFXOBJRT_CHEADPHONE_SURROUND ear(1);
  EXPECT_EQ(ear.Core()->kind, 14);
  EXPECT_EQ(ear.Ear(), 1);
  EXPECT_TRUE(ear.PrepareBlock(&effect, 1, 0));
  EXPECT_STREQ(ear.Core()->convolution->impulseFile, "rev_1.rap");
}

// The effects' block convolution against numpy: blocks that do not divide
// the impulse length, no latency.
TEST(BlockConvolution, MatchesNumpyConvolve) {
  std::mt19937 gen(5);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  std::vector<float> impulse(3001);
  for (size_t i = 0; i < impulse.size(); ++i) impulse[i] = noise(gen) * std::exp(-static_cast<float>(i) / 700.0f);
  std::vector<float> in(20000);
  for (float& x : in) x = noise(gen);
  for (int block : {1000, 777, 4096}) {
    BlockConvolver conv;
    conv.SetImpulse(impulse.data(), static_cast<int>(impulse.size()));
    std::vector<float> out(in.size(), 0.0f);
    for (size_t at = 0; at < in.size(); at += static_cast<size_t>(block)) {
      const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), in.size() - at));
      conv.AddConvolved(in.data() + at, 1, n, out.data() + at, 1, 0.5f);
    }
    const std::vector<double> j = dsptest::PyNumbers(R"(
v = np.array([float(t) for t in data]); m = int(v[0]); v = v[1:]
h = v[:m]; n = (len(v) - m) // 2; x = v[m:m + n]; y = v[m + n:]
ref = 0.5 * np.convolve(x, h)[:n]
out([np.max(np.abs(y - ref)) / np.max(np.abs(ref))])
)", std::to_string(impulse.size()) + " " + dsptest::ToText(impulse) + " " + dsptest::ToText(in) + " " +
                                                         dsptest::ToText(out));
    ASSERT_EQ(j.size(), 1u);
    EXPECT_LT(j[0], 1e-5) << block;
  }
}

}  // namespace
