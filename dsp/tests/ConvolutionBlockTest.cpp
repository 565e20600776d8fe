// The convolution core's block driver: streams through the driver judged
// by numpy.convolve (wet/dry gains, position offset, layouts, force-mono,
// block lengths that divide neither the partition nor the impulse), the
// partition counts, the offset ring writes and the mono mix-down.

#include "dsp/ConvolutionBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dsp/ConvolutionSetup.h"
#include "dsp/Engine.h"
#include "dsp/LowPass.h"
#include "dsp/Multiband.h"
#include "dsp/tests/PyJudge.h"

namespace {

// A room effect that serves a float stream (scale 1.0) as its input.
class StreamLink : public IMultibandEffectLink {
public:
  // Sample length 4000 at 100 %: N 4096, part length 8192; partitions of
  // at most 1024 (P 8) give a driver partition of 512 frames.
  std::map<int, float> params = {{1004, 1},  {1007, 100}, {1014, 0},    {1017, 0},  {1018, 128},
                                 {1019, 1024}, {1020, 1}, {1022, 4000}, {1010, -6}, {1011, -3},
                                 {1012, 0},  {1013, 0}};
  std::vector<std::vector<float>> streams;  // one per input buffer
  std::vector<int16_t> shorts;              // the first stream as 16-bit samples
  bool sixteen = false;
  size_t at = 0;                            // samples consumed per buffer
  int LinkEffectId() override { return 240; }
  bool LinkGetParam(int id, float* v) override {
    auto it = params.find(id);
    if (it == params.end()) return false;
    *v = it->second;
    return true;
  }
  bool LinkSetParam(int id, float v) override {
    params[id] = v;
    return true;
  }
  bool LinkIsBypassed() override { return false; }
  void LinkApplyPendingChanges() override {}
  int LinkPullInput(int bytes, bool, void** channels, int maxChannels) override {
    const size_t samples = static_cast<size_t>(bytes) / (sixteen ? 2 : 4);
    if (sixteen) {
      if (shorts.size() < at + samples) shorts.resize(at + samples, 0);
      channels[0] = shorts.data() + at;
      at += samples;
      return 1;
    }
    for (size_t b = 0; b < streams.size() && static_cast<int>(b) < maxChannels; ++b) {
      if (streams[b].size() < at + samples) streams[b].resize(at + samples, 0.0f);
      channels[b] = streams[b].data() + at;
    }
    at += samples;
    return static_cast<int>(streams.size());
  }
  void LinkLookAheadLengths(int* a, int* b) override { *a = *b = 0; }
  int LinkSampleRate() override { return 44100; }
};

struct Room {
  StreamLink link;
  MBFXCore core;
  ConvolutionDriver driver;
  // channels: buffers; mono 0: one interleaved stereo buffer.
  Room(int buffers, int mono, const std::vector<float>& hLeft, const std::vector<float>& hRight) {
    core.Init(kMultibandRoom, buffers, mono, 2048);
    core.source = &link;
    core.adapter->SetSource(&link);
    SetConvolutionLengths(&core);
    AllocateConvolution(&core, 1);
    core.convolution->impulse[0] = hLeft;
    core.convolution->impulse[1] = hRight;
  }
  // The stream in blocks of `block` frames; per buffer the output samples.
  std::vector<std::vector<float>> Run(int block, int frames, int bypass = 0, bool restartFirst = true) {
    const int spc = core.mono ? 1 : 2;
    std::vector<std::vector<float>> out(link.streams.size(), std::vector<float>(static_cast<size_t>(frames * spc)));
    for (int done = 0; done < frames; done += block) {
      const int n = std::min(block, frames - done);
      for (size_t b = 0; b < out.size(); ++b) core.channels.floatOut[b] = out[b].data() + done * spc;
      EXPECT_EQ(driver.ProcessConvolutionBlock(&core, 1, restartFirst && done == 0, n, 0, bypass), 1) << "block at " << done;
    }
    return out;
  }
};

std::vector<float> Noise(size_t n, unsigned seed, float decay = 0.0f) {
  std::mt19937 gen(seed);
  std::normal_distribution<float> d(0.0f, 1.0f);
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = d(gen) * (decay > 0 ? std::exp(-static_cast<float>(i) / decay) : 0.3f);
  return v;
}

// numpy's (scipy's) verdict: the largest deviation of the output from
// gw x (x * h, moved `delay` frames later) + gd x x, relative to the
// reference's peak, over all channels. Streams are deinterleaved by the
// layout; force-mono convolves the channels' mean with the left impulse.
double Judge(const std::vector<float>& hl, const std::vector<float>& hr, const std::vector<std::vector<float>>& in,
             const std::vector<std::vector<float>>& out, int interleaved, int frames, int delay, double gw,
             double gd, int forceMono) {
  std::string text = std::to_string(hl.size()) + " " + std::to_string(frames) + " " + std::to_string(in.size()) +
                     " " + std::to_string(interleaved) + " " + std::to_string(delay) + " " + std::to_string(gw) +
                     " " + std::to_string(gd) + " " + std::to_string(forceMono) + " ";
  text += dsptest::ToText(hl) + dsptest::ToText(hr);
  for (size_t b = 0; b < in.size(); ++b) {
    std::vector<float> x(in[b].begin(), in[b].begin() + static_cast<long>(out[b].size()));
    text += dsptest::ToText(x) + dsptest::ToText(out[b]);
  }
  const std::vector<double> r = dsptest::PyNumbers(R"(
v = np.array([float(t) for t in data])
m, n, nb, il, d = (int(t) for t in v[:5]); gw, gd, fm = v[5], v[6], int(v[7]); v = v[8:]
h = [v[:m], v[m:2 * m]]; v = v[2 * m:]
spc = 2 if il else 1
xs, ys = [], []
for b in range(nb):
    x = v[:n * spc]; y = v[n * spc:2 * n * spc]; v = v[2 * n * spc:]
    for c in range(spc):
        xs.append(x[c::spc]); ys.append(y[c::spc])
mono = np.mean(xs, axis=0)
err, peak = 0.0, 0.0
for c in range(len(xs)):
    wet = signal.fftconvolve(mono if fm else xs[c], h[0] if fm else h[c])[:n]
    wet = np.concatenate([np.zeros(d), wet])[:n]
    ref = gw * wet + gd * xs[c]
    err = max(err, np.max(np.abs(ys[c] - ref))); peak = max(peak, np.max(np.abs(ref)))
out([err / peak])
)",
                                                   text);
  return r.size() == 1 ? r[0] : 1.0;
}

TEST(ConvolutionBlock, StreamsMatchNumpyConvolve) {
  const std::vector<float> hl = Noise(4000, 1, 900.0f), hr = Noise(4000, 2, 600.0f);
  const int frames = 12000;
  const struct {
    int buffers, mono, block;
  } cases[] = {
      {1, 0, 1000},  // interleaved stereo, blocks of neither 512 nor 4000
      {1, 0, 256},   // blocks below the partition
      {2, 1, 1024},  // two channel buffers, two partitions a block
      {1, 1, 777},   // one mono channel
      {2, 1, 4096},
  };
  for (const auto& c : cases) {
    Room room(c.buffers, c.mono, hl, hr);
    for (int b = 0; b < c.buffers; ++b) room.link.streams.push_back(Noise(30000, 10 + b));
    const auto in = room.link.streams;
    const auto out = room.Run(c.block, frames);
    EXPECT_EQ(room.driver.PartitionLength(), 512);
    EXPECT_TRUE(room.driver.AnalysisComplete());
    // -3 dB wet, -6 dB dry: 0.708 and 0.501.
    EXPECT_LT(Judge(hl, hr, in, out, c.mono ? 0 : 1, frames, 0, std::pow(10.0, -0.15), std::pow(10.0, -0.3), 0),
              1e-5)
        << "buffers " << c.buffers << " mono " << c.mono << " block " << c.block;
  }
}

TEST(ConvolutionBlock, SixteenBitSamples) {
  // 16-bit in and out: within a step of the float result.
  const std::vector<float> hl = Noise(4000, 21, 300.0f), hr = Noise(4000, 22, 300.0f);
  Room room(1, 0, hl, hr);
  room.link.sixteen = true;
  const std::vector<float> x = Noise(30000, 23);
  for (float v : x) room.link.shorts.push_back(static_cast<int16_t>(std::lround(v * 3000.0f)));
  const int frames = 8000;
  std::vector<int16_t> out(static_cast<size_t>(2 * frames));
  for (int done = 0; done < frames; done += 1000) {
    room.core.channels.shortOut[0] = out.data() + 2 * done;
    ASSERT_EQ(room.driver.ProcessConvolutionBlock(&room.core, 0, done == 0, 1000, 0, 0), 1);
  }
  std::vector<float> in(room.link.shorts.begin(), room.link.shorts.begin() + 2 * frames), got(out.begin(), out.end());
  // A step is 1 of a peak near 10000.
  EXPECT_LT(Judge(hl, hr, {in}, {got}, 1, frames, 0, std::pow(10.0, -0.15), std::pow(10.0, -0.3), 0), 3e-4);
}

TEST(ConvolutionBlock, ImpulsePreparedOnePartitionAtATime) {
  // Blocks of 256 frames with partitions of 512: the first two blocks run
  // one each (the ring stays a partition ahead), then every second block;
  // one impulse partition with each, the eighth completes it.
  const std::vector<float> h = Noise(4000, 24, 900.0f);
  Room room(1, 1, h, h);
  room.link.streams.push_back(Noise(30000, 25));
  std::vector<float> out(256);
  room.core.channels.floatOut[0] = out.data();
  for (int block = 0; block < 16; ++block) {
    ASSERT_EQ(room.driver.ProcessConvolutionBlock(&room.core, 1, block == 0, 256, 0, 0), 1);
    EXPECT_EQ(room.driver.PartitionsRun(), block == 0 ? 1 : (block + 1) / 2 + 1) << block;
    EXPECT_EQ(room.driver.AnalysisComplete(), block >= 13) << block;
  }
  // A new impulse starts over without being told: the output is the
  // convolution of what follows with the new impulse alone.
  const std::vector<float> h2 = Noise(3000, 26, 200.0f);
  room.core.convolution->impulse[0] = h2;
  room.core.convolution->impulse[1] = h2;
  const size_t from = room.link.at;
  const auto after = room.Run(1000, 9000, 0, false);
  // Counted from the new start: what ran is what was read plus the fill.
  EXPECT_EQ(room.driver.PartitionsRun() * 512, 9000 + room.driver.WetFill());
  const std::vector<float> x(room.link.streams[0].begin() + static_cast<long>(from), room.link.streams[0].end());
  EXPECT_LT(Judge(h2, h2, {x}, after, 0, 9000, 0, std::pow(10.0, -0.15), std::pow(10.0, -0.3), 0), 1e-5);
}

// Noise below a twentieth of the rate: what the half-rate path keeps whole.
std::vector<float> LowNoise(size_t n, unsigned seed) {
  const std::vector<float> white = Noise(n + 400, seed);
  std::vector<float> h(401);
  DesignLowPassFir(h.data(), 401, 0.1f);  // 0.05 of the rate
  std::vector<float> v(n, 0.0f);
  for (size_t i = 0; i < n; ++i)
    for (size_t k = 0; k < h.size(); ++k) v[i] += h[k] * white[i + 400 - k];
  return v;
}

TEST(ConvolutionBlock, HalfRateMatchesTheFullConvolutionBelowTheBand) {
  // "convrt_quality" 2: the convolution at half the rate; for content well
  // below the half band the result is the full-rate one, in time with the
  // dry signal. The half band's transition and the streams' abrupt start
  // leave up to 2 % of the peak (a sample of misalignment gives 70 %, a
  // wrong scale of the halved sums 50 %).
  const std::vector<float> hl = Noise(4000, 31, 900.0f), hr = Noise(4000, 32, 500.0f);
  for (int taps : {1, 2}) {  // "convrt_optqualityresamp": 32 or 128 taps
    for (int mono : {0, 1}) {
      Room room(mono ? 2 : 1, mono, hl, hr);
      room.link.params[1004] = 2;
      room.link.params[1020] = static_cast<float>(taps);
      SetConvolutionLengths(&room.core);
      AllocateConvolution(&room.core, 1);
      ASSERT_EQ(room.core.convolution->rateFactor, 2);
      for (int b = 0; b < (mono ? 2 : 1); ++b) room.link.streams.push_back(LowNoise(mono ? 30000 : 60000, 33 + b));
      const auto in = room.link.streams;
      const auto out = room.Run(1000, 12000);
      EXPECT_EQ(room.driver.RateFactor(), 2);
      EXPECT_EQ(room.driver.HalfBandTaps(), taps == 1 ? 33 : 129);
      EXPECT_LT(Judge(hl, hr, in, out, mono ? 0 : 1, 12000, 0, std::pow(10.0, -0.15), std::pow(10.0, -0.3), 0),
                3e-2)
          << "taps " << taps << " mono " << mono;
    }
  }
}

TEST(ConvolutionBlock, TheRoomsGeometryThroughItsObject) {
  // The room's defaults through its convolution object: "convrt_samplelen"
  // 100000 at 100 % (part length 262144), partitions of 32768 (P 8, so
  // 16384 frames a partition), engine blocks of 1024, interleaved stereo;
  // at full and at half rate.
  const int savedBlock = GetEngineBlockSize();
  SetEngineBlockSize(1024);
  const std::vector<float> hl = Noise(100000, 41, 8000.0f), hr = Noise(100000, 42, 6000.0f);
  for (int quality : {1, 2}) {
    StreamLink link;
    link.params[1004] = static_cast<float>(quality);
    link.params[1022] = 100000;
    link.params[1019] = 32768;
    link.streams.push_back(LowNoise(140000, 43));
    const auto in = link.streams;
    CFFTMBFXOBJRT_CCONVOLUTION_RT object;
    const int frames = 50000, block = 1024;
    std::vector<float> out(static_cast<size_t>(2 * frames));
    // The set-up's silent impulse plays; one half replaced (sides of
    // different lengths) refuses the block without consuming anything; the
    // whole new impulse, written into the buffers in place, starts over (the
    // stream served again from its start, as the effect rewinds on a
    // restart).
    void* first[1] = {out.data()};
    ASSERT_EQ(object.ProcessBlock(&link, 1, 0, 1, first, block), 1);
    ConvolutionState& st = *object.Core()->convolution;
    ASSERT_EQ(st.impulse[0].size(), hl.size());
    std::copy(hl.begin(), hl.end(), st.impulse[0].begin());
    st.impulse[1].assign(10, 0.0f);
    link.at = 0;
    ASSERT_EQ(object.ProcessBlock(&link, 1, 0, 1, first, block), 0);
    EXPECT_EQ(link.at, 0u);
    st.impulse[1] = hr;
    object.ImpulseLoaded();
    for (int done = 0; done < frames; done += block) {
      const int n = std::min(block, frames - done);
      void* outputs[1] = {out.data() + 2 * done};
      ASSERT_EQ(object.ProcessBlock(&link, 1, 0, 1, outputs, n), 1) << "block at " << done;
    }
    ASSERT_NE(object.Driver(), nullptr);
    EXPECT_EQ(object.Driver()->PartitionLength(), 16384);
    EXPECT_EQ(object.Driver()->RateFactor(), quality);
    EXPECT_LT(Judge(hl, hr, in, {out}, 1, frames, 0, std::pow(10.0, -0.15), std::pow(10.0, -0.3), 0),
              quality == 1 ? 1e-5 : 3e-2)
        << quality;
  }
  SetEngineBlockSize(savedBlock);
}

TEST(ConvolutionBlock, PositionMovesTheWetSignal) {
  // Position 50: 4400 ring samples, 2200 frames of interleaved stereo, 4400
  // frames of a mono channel; wet only at unity.
  const std::vector<float> h = Noise(4000, 3, 500.0f);
  for (int mono : {0, 1}) {
    Room room(1, mono, h, h);
    room.link.params[1013] = 50;
    room.link.params[1011] = 0;
    room.link.params[1010] = -120;
    room.link.streams.push_back(Noise(30000, 4));
    const auto in = room.link.streams;
    const int frames = 10000;
    const auto out = room.Run(1000, frames);
    EXPECT_LT(Judge(h, h, in, out, mono ? 0 : 1, frames, mono ? 4400 : 2200, 1.0, 1e-6, 0), 1e-5) << mono;
  }
}

TEST(ConvolutionBlock, BypassGivesTheDrySignal) {
  const std::vector<float> h = Noise(4000, 5, 500.0f);
  Room room(2, 1, h, h);
  room.link.streams = {Noise(20000, 6), Noise(20000, 7)};
  const auto in = room.link.streams;
  const auto out = room.Run(700, 9000, 1);
  for (size_t b = 0; b < 2; ++b)
    for (size_t i = 0; i < out[b].size(); ++i) ASSERT_NEAR(out[b][i], in[b][i], 1e-6) << b << " " << i;
}

TEST(ConvolutionBlock, ForceMonoConvolvesTheMeanOnce) {
  const std::vector<float> hl = Noise(4000, 8, 700.0f), hr = Noise(4000, 9, 700.0f);
  Room room(1, 0, hl, hr);
  room.link.params[1027] = 1;
  room.link.streams.push_back(Noise(30000, 11));
  const auto in = room.link.streams;
  const auto out = room.Run(1000, 8000);
  EXPECT_LT(Judge(hl, hr, in, out, 1, 8000, 0, std::pow(10.0, -0.15), std::pow(10.0, -0.3), 1), 1e-5);
}

TEST(ConvolutionBlock, RefusesWithoutAReadyImpulse) {
  const std::vector<float> h = Noise(4000, 12, 500.0f);
  const struct {
    std::vector<float> left, right;
    int rateFactorOff;
  } cases[] = {
      {{}, {}, 0},                                            // no impulse
      {h, std::vector<float>(h.begin(), h.end() - 1), 0},    // sides of different lengths
      {h, h, 1},                                              // buffers made for another rate factor
  };
  for (const auto& c : cases) {
    Room room(1, 0, c.left, c.right);
    if (c.rateFactorOff) room.core.convolution->allocatedRateFactor = 2;
    room.link.streams.push_back(Noise(4000, 13));
    std::vector<float> out(2048, 7.0f);
    room.core.channels.floatOut[0] = out.data();
    EXPECT_EQ(room.driver.ProcessConvolutionBlock(&room.core, 1, 1, 1024, 0, 0), 0);
    for (float v : out) ASSERT_EQ(v, 7.0f) << "an unprocessed block wrote output";
    EXPECT_EQ(room.link.at, 0u) << "an unprocessed block consumed input";
  }
}

TEST(ConvolutionBlock, PartitionCounts) {
  const struct {
    int restart, frames, partition, extra, fill, count;
  } cases[] = {
      {1, 1024, 512, 0, 0, 2},      // N a multiple of L
      {1, 1000, 512, 0, 0, 2},      // (int)(1000 / 512 + 1)
      {1, 256, 512, 0, 0, 1},       // (L) / L
      {1, 512, 512, 0, 0, 1},       // N = L
      {1, 512, 512, 6096, 0, 14},   // (int)((6096 + 1024) / 512 + 1)
      {1, 500, 512, 32, 0, 2},      // (int)(544 / 512) = 1 would not hold 500 + 32
      {0, 1024, 512, 0, 512, 2},    // the wet ring holds no more than 512
      {0, 1024, 512, 0, 1100, 0},   // 2 - (588 / 512) - 1
      {0, 1024, 512, 0, 1100 + 512, 0},
      {0, 256, 512, 0, 256, 1},
      {0, 256, 512, 0, 512, 0},
      {0, 1000, 512, 0, 600, 1},    // 2 - 0 - 1
      {0, 1000, 512, 0, 3000, 0},   // never below 0
      {0, 0, 512, 0, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ConvolutionPartitionsToRun(c.restart, c.frames, c.partition, c.extra, c.fill), c.count)
        << c.restart << " " << c.frames << " " << c.partition << " " << c.extra << " " << c.fill;
}

TEST(ConvolutionBlock, RingWritesAtAnOffset) {
  std::vector<float> ring(10, 0.0f);
  ChannelRing r[1] = {};
  r[0].base = ring.data();
  const float a[] = {1, 2, 3, 4};
  // Mono: ahead 3 from position 0, then back 1 (ahead 0) wrapping.
  WriteChannelRingAt(4, a, 0, 3, 1, 1, r, 0, 10);
  EXPECT_EQ(ring, (std::vector<float>{0, 0, 0, 1, 2, 3, 4, 0, 0, 0}));
  EXPECT_EQ(r[0].writePos, 4);
  EXPECT_EQ(r[0].written, 4);
  const float b[] = {9, 8};
  WriteChannelRingAt(2, b, 5, 0, 1, 1, r, 0, 10);  // reset: position 0 minus 5 wraps to 5
  EXPECT_EQ(ring, (std::vector<float>{0, 0, 0, 1, 2, 9, 8, 0, 0, 0}));
  // Interleaved: the back offset counts frames (doubled), the ahead offset samples.
  std::fill(ring.begin(), ring.end(), 0.0f);
  WriteChannelRingAt(2, a, 1, 1, 1, 0, r, 0, 10);  // shift -2 + 1 = -1
  EXPECT_EQ(ring, (std::vector<float>{2, 3, 4, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(r[0].written, 2);
}

TEST(ConvolutionBlock, MixDownAndSpread) {
  std::vector<float> il = {1, 3, -2, 4, 5, 5};
  float* one[1] = {il.data()};
  MixChannelsToMono(one, 0, 3, 2);
  EXPECT_EQ((std::vector<float>(il.begin(), il.begin() + 3)), (std::vector<float>{2, 1, 5}));
  SpreadMonoToChannels(one, 0, 3, 2);
  EXPECT_EQ(il, (std::vector<float>{2, 2, 1, 1, 5, 5}));
  std::vector<float> a = {1, 2}, b = {3, 6}, c = {5, 1};
  float* three[3] = {a.data(), b.data(), c.data()};
  MixChannelsToMono(three, 1, 2, 3);
  EXPECT_EQ(a, (std::vector<float>{3, 3}));
  a = {7, 8};
  SpreadMonoToChannels(three, 1, 2, 3);
  EXPECT_EQ(b, a);
  EXPECT_EQ(c, a);
  std::vector<float> outv(4), dry = {1, 2, 3, 4}, wet = {10, 20, 30, 40};
  MixWetDry(outv.data(), dry.data(), wet.data(), 1, 1, 0, 0.5f, 2.0f, 0.1f);  // frame 1 of stereo
  EXPECT_FLOAT_EQ(outv[2], (15.0f + 6.0f) * 0.1f);
  EXPECT_FLOAT_EQ(outv[3], (20.0f + 8.0f) * 0.1f);
  EXPECT_EQ(outv[0], 0.0f);
}

TEST(ConvolutionBlock, HalfBandFilterResponse) {
  // scipy's frequency response of the taps: unity at DC, the passband
  // flat to a fifth of the rate, the upper quarter well down.
  std::vector<float> taps(64);
  SetupHalfBandFIR(taps.data(), 64);
  const std::vector<double> r = dsptest::PyNumbers(R"(
h = np.array([float(t) for t in data])
w, H = signal.freqz(h, worN=4096, fs=1.0)
a = np.abs(H)
out([a[0], np.min(a[w < 0.2]), np.max(a[w > 0.35])])
)",
                                                   dsptest::ToText(taps));
  ASSERT_EQ(r.size(), 3u);
  EXPECT_NEAR(r[0], 1.0, 1e-3);
  EXPECT_GT(r[1], 0.95);
  EXPECT_LT(r[2], 0.05);
}

}  // namespace

namespace {

// The impulse analysis applies the envelope: the first "convrt_envtime" ms
// at "convrt_earlyrefl" percent, the rest at "convrt_laterev" percent
// (numpy convolves the impulse scaled so). Without damping filters
// connected (nothing connects them in this library's tests) the damping
// keys change nothing.
TEST(ConvolutionBlock, TheEnvelopeScalesEarlyAndLatePartsOfTheImpulse) {
  ASSERT_FALSE(ConvolutionDampingConnected());
  const std::vector<float> hl = Noise(4000, 31, 900.0f), hr = Noise(4000, 32, 700.0f);
  const struct {
    float envTime, early, late, lowDamp;
  } cases[] = {{10, 50, 25, 100}, {0, 100, 60, 100}, {90.7f, 0, 100, 100}, {50, 100, 100, 20}};
  for (const auto& c : cases) {
    Room room(1, 0, hl, hr);
    room.link.params[1015] = c.envTime;
    room.link.params[1005] = c.early;
    room.link.params[1006] = c.late;
    room.link.params[1008] = c.lowDamp;
    room.link.streams.push_back(Noise(30000, 40));
    const auto in = room.link.streams;
    const auto out = room.Run(1000, 12000);
    const int split = static_cast<int>(c.envTime * 44100.0f / 1000.0f);
    std::vector<float> sl = hl, sr = hr;
    for (int i = 0; i < 4000; ++i) {
      const float g = (i < split ? c.early : c.late) / 100.0f;
      sl[static_cast<size_t>(i)] *= g;
      sr[static_cast<size_t>(i)] *= g;
    }
    EXPECT_LT(Judge(sl, sr, in, out, 1, 12000, 0, std::pow(10.0, -0.15), std::pow(10.0, -0.3), 0), 1e-5)
        << "envelope " << c.envTime << " ms, " << c.early << " / " << c.late;
    if (c.early != 100 || c.late != 100) {
      EXPECT_GT(Judge(hl, hr, in, out, 1, 12000, 0, std::pow(10.0, -0.15), std::pow(10.0, -0.3), 0), 1e-3)
          << "the unscaled impulse fits as well";
    }
  }
}

// The damping shelves' design: 1 + K = the cut's gain at the shelf's far
// end, the allpass coefficient turning by 90 degrees at the corner
// (scipy's freqz of the section's b = (r, q), a = (1, m) at DC, the corner
// and Nyquist).
TEST(ConvolutionBlock, DampingShelvesAsDesigned) {
  for (bool high : {false, true})
    for (float value : {0.0f, 50.0f, 90.0f}) {
      float s[14];
      DesignDampingShelf(s, high, value, 44100);
      EXPECT_FLOAT_EQ(s[0], 1.0f);
      EXPECT_NEAR(DampingGainDb(value), -0.3 * (100 - value), 1e-5);
      const double m = s[1], k = s[2];
      const double r = high ? 1 + k * (1 - m) / 2 : 1 + k * (1 + m) / 2;
      const double q = high ? m + k * (m - 1) / 2 : m + k * (1 + m) / 2;
      const std::vector<double> g = dsptest::PyNumbers(
          "v = [float(t) for t in data]\n"
          "w, h = signal.freqz([v[0], v[1]], [1, v[2]], worN=[1e-3, v[3], 22049.0], fs=44100)\n"
          "out(list(20 * np.log10(np.abs(h))))\n",
          dsptest::ToText(std::vector<double>{r, q, m, high ? 3000.0 : 250.0}));
      ASSERT_EQ(g.size(), 3u);
      const double cut = -0.3 * (100 - value);
      EXPECT_NEAR(high ? g[0] : g[2], 0.0, 0.05) << "the band it keeps";
      EXPECT_NEAR(high ? g[2] : g[0], cut, 0.05) << "the band it cuts";
      // At the corner the allpass turns by 90 degrees: |1 + K (1 -+ A) / 2|
      // with A = -j there.
      const double corner = 10 * std::log10((1 + k / 2) * (1 + k / 2) + (k / 2) * (k / 2));
      EXPECT_NEAR(g[1], corner, 0.05) << "at the corner";
    }
}

}  // namespace
