// The multiband core's dynamics path run by a small fake effect: the ring
// reads on a restart, the delay by the look-ahead, the output conversion,
// the buffer lengths, and the limiter's ceiling judged by numpy.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "dsp/Engine.h"
#include "dsp/Multiband.h"
#include "dsp/tests/PyJudge.h"

namespace {

// An effect with the dynamics keys and an interleaved float stereo input
// that is read ahead and consumed block by block like an effect's block
// buffer.
class FakeEffect : public IMultibandEffectLink {
public:
  std::map<int, float> params = {{0, -20}, {1, 1},  {2, -100}, {3, 100},  {4, 20},  {5, 50},   {6, 7},
                                 {10, -0.1f}, {11, 0}, {12, -40}, {13, 1}, {14, 1},  {9, 1},   {15, 3},
                                 {7, 2},   {16, 1}, {30, 12000}, {31, 8000}};
  std::vector<float> input;  // interleaved stereo
  std::vector<int16_t> input16;  // the same for 16-bit blocks (used when not empty)
  size_t readAt = 0, consumedAt = 0;
  bool bypassed = false;

  int LinkEffectId() override { return 237; }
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
  bool LinkIsBypassed() override { return bypassed; }
  void LinkApplyPendingChanges() override {}
  int LinkPullInput(int bytes, bool rewind, void** channels, int) override {
    if (rewind) readAt = consumedAt;
    if (!input16.empty()) {
      const size_t n = size_t(bytes) / 2;
      if (readAt + n > input16.size()) return 0;
      channels[0] = input16.data() + readAt;
      readAt += n;
      return 1;
    }
    const size_t n = size_t(bytes) / 4;
    if (readAt + n > input.size()) return 0;
    channels[0] = input.data() + readAt;
    readAt += n;
    return 1;
  }
  void LinkLookAheadLengths(int* look, int* ring) override {
    const float a = params[4], r = params[5];
    int l = int(std::min(a, r) / 1000.0f * 44100.0f) * 2;
    if (int(params[15]) == 3) l += 100;
    l = std::min(l, 12000);
    *look = *ring = l;
  }
  int LinkSampleRate() override { return 44100; }
};

// Runs the input through the object in blocks of `block` frames; returns
// the interleaved output.
std::vector<float> RunBlocks(FakeEffect& fx, MBFXObject& obj, int block, size_t frames) {
  std::vector<float> out;
  std::vector<float> buf(size_t(block) * 2);
  for (size_t at = 0; at + size_t(block) <= frames; at += size_t(block)) {
    obj.ProcessDynamics(buf.data(), block * 8, &fx, 2, 2 + 1 + 4, nullptr, 0);
    fx.consumedAt += size_t(block) * 2;
    out.insert(out.end(), buf.begin(), buf.end());
  }
  return out;
}

TEST(MultibandRestartPieces, SplitIntoBlockSizedReads) {
  struct Case {
    int n, l;
    std::vector<int> pieces;
  } cases[] = {
      {512, 1300, {276, 512, 512, 512}}, {2048, 1864, {2048, 1864}}, {512, 600, {88, 512, 512}},
      {512, 513, {1, 512, 512}},         {1000, 0, {1000}},
  };
  for (const Case& c : cases) {
    int p[64];
    const int k = RestartReadPieces(c.n, c.l, p, 64);
    EXPECT_EQ(std::vector<int>(p, p + k), c.pieces) << c.n << " / " << c.l;
    int sum = 0;
    for (int i = 0; i < k; ++i) sum += p[i];
    EXPECT_EQ(sum, c.n + c.l);
  }
}

TEST(MultibandOutput, ConvertsAndClipsAsStored) {
  MBFXCore core;
  core.Init(kMultibandDynamics, 1, 1, 2048);
  const float work[] = {40000.0f, -40000.0f, 1.9f, -1.9f, 32768.0f, -32768.0f};
  int16_t shorts[6] = {};
  float floats[6] = {};
  core.channels.shortOut[0] = shorts;
  core.channels.floatOut[0] = floats;
  WriteChannelOutput(&core, work, 6, 0, 1, 0);
  WriteChannelOutput(&core, work, 6, 1, 1, 0);
  const int16_t expected[] = {32767, -32767, 1, -1, 32767, -32767};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(shorts[i], expected[i]) << i;
  EXPECT_FLOAT_EQ(floats[4], 1.0f);
  EXPECT_FLOAT_EQ(floats[5], -1.0f);
  // Nothing written for a count of 0 or a missing pointer.
  shorts[0] = 7;
  WriteChannelOutput(&core, work, 0, 0, 1, 0);
  EXPECT_EQ(shorts[0], 7);
}

TEST(MultibandRoutines, WindowAndMeanGain) {
  float w[4];
  MakeWindow(w, 4, 2, 1);
  EXPECT_NEAR(w[0], 0.0f, 1e-7f);
  EXPECT_NEAR(w[1], 0.5f, 1e-7f);
  EXPECT_NEAR(w[2], 1.0f, 1e-7f);
  EXPECT_NEAR(w[3], 0.5f, 1e-7f);
  float table[256][5] = {};
  for (auto& e : table) {
    e[0] = 0.01f;
    e[1] = 0.1f;
  }
  EXPECT_NEAR(MeanGainDb(table), 20.0f, 1e-4f);
  for (auto& e : table) e[0] = 0.0f;
  EXPECT_EQ(MeanGainDb(table), 0.0f);
  EXPECT_EQ(MeanGainDb(nullptr), 0.0f);
}

TEST(MultibandObject, SizesBuffersFromTheEngineBlock) {
  SetEngineBlockSize(1024);
  FakeEffect fx;
  MBFXObject obj;
  ASSERT_TRUE(obj.CreateForDynamics());
  obj.AttachDynamics(&fx);
  obj.SizeLookAhead();
  const MBFXCore& c = *obj.Core();
  EXPECT_EQ(c.lookAhead.blockSamples, 2048);
  EXPECT_EQ(c.lookAhead.maximumBlock, 4102);
  EXPECT_EQ(c.channels.outputLength[0], 44198);
  EXPECT_EQ(c.channels.outputLength[1], 44202);
  EXPECT_EQ(c.channels.inputLength[0], 42198);
  EXPECT_EQ(c.channels.inputLength[1], 42202);
  EXPECT_EQ(c.channels.lookAhead, 1864);
  // The capacity a look-ahead update is checked against.
  EXPECT_EQ((c.channels.inputLength[1] - c.lookAhead.maximumBlock - 14100) / 2, 12000);
  SetEngineBlockSize(0);
}

// Bypassed, the block passes through the rings only: the effect's input is
// read the look-ahead ahead of the block that comes out, and what comes out
// is the input unchanged; blocks shorter than the look-ahead take the
// pieced restart read.
TEST(MultibandObject, BypassReadsAheadByTheLookAhead) {
  for (int block : {256, 512, 4096}) {
    FakeEffect fx;
    fx.bypassed = true;
    const size_t frames = 20 * 4096;
    fx.input.resize(frames * 2);
    for (size_t i = 0; i < fx.input.size(); ++i) fx.input[i] = float((i * 7919) % 1000) / 1000.0f - 0.5f;
    MBFXObject obj;
    obj.CreateForDynamics();
    obj.AttachDynamics(&fx);
    const std::vector<float> out = RunBlocks(fx, obj, block, frames - 4096);
    const size_t L = 1864;
    ASSERT_GT(out.size(), 2 * L + 1000);
    EXPECT_EQ(fx.readAt, fx.consumedAt + 2 * L) << "block " << block;
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], fx.input[i]) << "block " << block << " sample " << i;
  }
}

// A hot stereo signal through the limiter (comp_mode 3): no output sample
// above the ceiling, for a table of levels, ceilings and times; numpy
// measures the peaks.
TEST(MultibandObject, LimiterHoldsTheCeiling) {
  struct Case {
    float levelDb, ceilingDb, attack, release;
  } cases[] = {
      {6, -0.1f, 20, 50}, {12, -3, 5, 200}, {0, -6, 1, 10}, {18, -1, 50, 500}, {-3, -0.1f, 20, 50},
  };
  for (const Case& c : cases) {
    FakeEffect fx;
    fx.params[10] = c.ceilingDb;
    fx.params[4] = c.attack;
    fx.params[5] = c.release;
    fx.params[1] = 1;
    fx.params[6] = 3;
    const size_t frames = 44100;
    fx.input.resize((frames + 8192) * 2);
    const float amp = std::pow(10.0f, c.levelDb / 20.0f);
    for (size_t i = 0; i < frames; ++i) {
      // A tone whose level jumps every 0.1 s between quiet and hot.
      const float env = (i / 4410) % 2 ? amp : amp * 0.1f;
      fx.input[2 * i] = env * std::sin(2 * 3.14159265f * 440.0f * float(i) / 44100.0f);
      fx.input[2 * i + 1] = env * std::sin(2 * 3.14159265f * 660.0f * float(i) / 44100.0f);
    }
    MBFXObject obj;
    obj.CreateForDynamics();
    obj.AttachDynamics(&fx);
    const std::vector<float> out = RunBlocks(fx, obj, 1024, frames);
    const std::vector<double> r = dsptest::PyNumbers(
        "d = np.array(data, dtype=float); c = d[0]; x = d[1:]\n"
        "print(np.max(np.abs(x)), np.max(np.abs(x)) / c, np.mean(np.abs(x) >= c * 0.9999))\n",
        dsptest::ToText(std::vector<float>{std::pow(10.0f, c.ceilingDb / 20.0f)}) + " " + dsptest::ToText(out));
    ASSERT_EQ(r.size(), 3u);
    EXPECT_LE(r[1], 1.0 + 1e-6) << "level " << c.levelDb << " ceiling " << c.ceilingDb;
    // The look-ahead limiter turns the gain down before a peak arrives: the
    // ceiling is met by gain, not by clipping most of the peaks flat.
    EXPECT_LT(r[2], 0.02) << "level " << c.levelDb;
    if (c.levelDb > c.ceilingDb) {
      EXPECT_GT(r[1], 0.9) << "level " << c.levelDb;
    }
  }
}

// 16-bit stereo blocks: bypassed they pass unchanged; through the limiter
// no sample leaves the ceiling (in 16-bit units); and a change to float
// blocks restarts the core on the new layout without reading stale input.
TEST(MultibandObject, SixteenBitBlocksAndALayoutChange) {
  FakeEffect fx;
  const size_t frames = 44100;
  fx.input16.resize((frames + 8192) * 2);
  for (size_t i = 0; i < frames * 2; ++i)
    fx.input16[i] = int16_t(std::clamp(2.0f * 32767.0f * std::sin(float(i) * 0.031f), -32767.0f, 32767.0f));
  MBFXObject obj;
  obj.CreateForDynamics();
  obj.AttachDynamics(&fx);
  std::vector<int16_t> buf(1024 * 2), out;
  fx.params[10] = -6;
  for (size_t at = 0; at + 1024 <= frames; at += 1024) {
    obj.ProcessDynamics(buf.data(), 1024 * 4, &fx, 1, 2 + 4, nullptr, 0);
    fx.consumedAt += 1024 * 2;
    out.insert(out.end(), buf.begin(), buf.end());
  }
  const int ceiling = int(std::pow(10.0, -6 / 20.0) * 32767.0) + 1;
  int peak = 0;
  for (int16_t v : out) peak = std::max(peak, std::abs(int(v)));
  EXPECT_LE(peak, ceiling);
  EXPECT_GT(peak, ceiling - 1000);
  // Bypassed, exactly the input.
  fx.bypassed = true;
  const size_t from = fx.consumedAt;
  obj.ProcessDynamics(buf.data(), 1024 * 4, &fx, 1, 2 + 4, nullptr, 0);
  fx.consumedAt += 1024 * 2;
  for (size_t i = 0; i < buf.size(); ++i) ASSERT_EQ(buf[i], fx.input16[from + i]) << i;
  // A stop releases the buffers; the next block sizes them again and runs.
  obj.ResetDynamicsBuffers();
  std::fill(buf.begin(), buf.end(), int16_t(0));
  obj.ProcessDynamics(buf.data(), 1024 * 4, &fx, 1, 2 + 4, nullptr, 0);
  EXPECT_EQ(fx.readAt, fx.consumedAt + 1024 * 2 + 2 * 1864);
  fx.consumedAt += 1024 * 2;
  for (size_t i = 0; i < buf.size(); ++i) ASSERT_EQ(buf[i], fx.input16[fx.consumedAt - 2048 + i]) << i;
  // Now mono float blocks: a restart on one channel.
  fx.input16.clear();
  fx.input.assign(20000, 0.25f);
  fx.readAt = fx.consumedAt = 0;
  std::vector<float> mono(1000, -1.0f);
  obj.ProcessDynamics(mono.data(), 1000 * 4, &fx, 2, 1 + 4, nullptr, 0);
  EXPECT_EQ(obj.Core()->mono, 1);
  EXPECT_EQ(fx.readAt, size_t(1000 + 1864));
  for (float v : mono) ASSERT_FLOAT_EQ(v, 0.25f);
}

}  // namespace
