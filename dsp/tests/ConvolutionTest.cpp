// The convolution kernels against numpy.convolve of the same signals over
// many blocks (uniform stereo, mono, single impulse, FIR, partitioned with
// a long response), the partition plans, the latency table and the run
// flag.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/Convolution.h"
#include "dsp/Engine.h"
#include "dsp/Fft.h"
#include "dsp/SampleUtils.h"
#include "dsp/tests/PyJudge.h"
#include "platform/outside/Tarsel/Tarsel.h"

namespace {

// The generator is seeded anew on each call, so one seed gives the same samples on every run and
// tests keep their signals apart by seed. The decay is per sample: 0.01 over 200 samples ends near
// exp(-1.99), about 0.14 of full scale, and 0 leaves the noise flat.
std::vector<float> Noise(size_t n, unsigned seed, float decay = 0.0f) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = dist(rng) * std::exp(-decay * static_cast<float>(i));
  return v;
}

// numpy.convolve(x, h), its first len(x) samples.
std::vector<double> Reference(const std::vector<float>& x, const std::vector<float>& h) {
  // Both lengths go ahead of the samples because the script receives one flat list of numbers and
  // has to split x from h by count.
  return dsptest::PyNumbers(
      "n = int(data[0]); m = int(data[1])\n"
      "x = np.array([float(v) for v in data[2:2 + n]])\n"
      "h = np.array([float(v) for v in data[2 + n:2 + n + m]])\n"
      "out(np.convolve(x, h)[:n])\n",
      std::to_string(x.size()) + " " + std::to_string(h.size()) + " " + dsptest::ToText(x) + dsptest::ToText(h));
}

// The length check comes first because the loop indexes ref by got's size. A failed ASSERT leaves
// only this helper, at the first bad sample, and the calling test runs on.
void ExpectClose(const std::vector<float>& got, const std::vector<double>& ref, double tol) {
  ASSERT_EQ(got.size(), ref.size());
  for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], ref[i], tol) << "sample " << i;
}

// Spectra and overlap tails that have to survive from one block to the next, so a test keeps one
// object for a whole signal. A real FFT of 2n samples has n + 1 complex bins, hence 2n + 2 floats:
// 514 for n = 256. The initialisers read n, so it must stay the first member.
struct Uniform {
  int n;
  std::vector<float> spec1, spec2, tail1, tail2, work;
  explicit Uniform(int blockLen)
      : n(blockLen), spec1(2 * n + 2), spec2(2 * n + 2), tail1(n + 2), tail2(n + 2), work(2 * n + 2) {}
};

TEST(DspConvolution, StereoBlocksEqualNumpyConvolve) {
  const int n = 256, blocks = 24;
  const std::vector<float> h1 = Noise(200, 1, 0.01f), h2 = Noise(257, 2, 0.02f);
  const std::vector<float> left = Noise(n * blocks, 3), right = Noise(n * blocks, 4);
  for (int single : {0, 1}) {
    SCOPED_TRACE(single);
    // A fresh state for each mode, so no tail or spectrum of the first pass leaks into the second.
    Uniform u(n);
    std::vector<float> outL, outR, in(2 * n), out(2 * n);
    std::vector<float> ir2 = h2;
    // Cuts h2 from 257 to 200 taps, which is why the reference below takes ir2 and not h2.
    ir2.resize(h1.size());  // one impulse length for both
    for (int b = 0; b < blocks; ++b) {
      for (int i = 0; i < n; ++i) {
        in[2 * i] = left[b * n + i];
        in[2 * i + 1] = right[b * n + i];
      }
      // Only block 0 passes the first-block flag; later blocks reuse the spectra and tails in u.
      // Block and impulse together give 256 + 200 - 1 = 455 samples, which fit the 512-point
      // transform without wrapping.
      ConvolveStereoBlock(b == 0, 0, n, static_cast<int>(h1.size()), h1.data(), ir2.data(), in.data(), out.data(),
                          u.spec1.data(), u.spec2.data(), u.tail1.data(), u.tail2.data(), u.work.data(), 0, 0, single);
      for (int i = 0; i < n; ++i) {
        outL.push_back(out[2 * i]);
        outR.push_back(out[2 * i + 1]);
      }
    }
    // The odd (right) samples run through impulse 1, the even (left) ones
    // through impulse 2, or impulse 1 when only one is used.
    ExpectClose(outR, Reference(right, h1), 2e-4);
    ExpectClose(outL, Reference(left, single ? h1 : ir2), 2e-4);
  }
}

TEST(DspConvolution, MonoBlocksAndTheCallersInputStays) {
  const int n = 128, blocks = 10;
  // An impulse of n + 1 taps is the longest that fits: 128 + 129 - 1 = 256 samples fill the 2n
  // transform exactly.
  const std::vector<float> h = Noise(129, 7, 0.03f), x = Noise(n * blocks, 8);
  Uniform u(n);
  std::vector<float> y, out(n);
  for (int b = 0; b < blocks; ++b) {
    std::vector<float> in(x.begin() + b * n, x.begin() + (b + 1) * n);
    const std::vector<float> before = in;
    ConvolveStereoBlock(b == 0, 0, n, static_cast<int>(h.size()), h.data(), nullptr, in.data(), out.data(),
                        u.spec1.data(), nullptr, u.tail1.data(), nullptr, u.work.data(), 1, 0, 1);
    // Exact equality is meant here: the input must come back bit for bit, not just within a
    // tolerance.
    EXPECT_EQ(in, before);
    y.insert(y.end(), out.begin(), out.end());
  }
  ExpectClose(y, Reference(x, h), 2e-4);
}

TEST(DspConvolution, RecomputedImpulseTakesOver) {
  const int n = 64;
  std::vector<float> h(n, 0.0f);
  // With a single non-zero tap and a constant input of 1, each output sample equals h[0] and no
  // block adds to the next, so looking at one sample is enough.
  h[0] = 1.0f;
  Uniform u(n);
  std::vector<float> in(n, 1.0f), out(n);
  ConvolveStereoBlock(1, 0, n, n, h.data(), nullptr, in.data(), out.data(), u.spec1.data(), nullptr, u.tail1.data(),
                      nullptr, u.work.data(), 1, 0, 1);
  EXPECT_NEAR(out[5], 1.0f, 1e-5);
  h[0] = 0.5f;
  // Without the recompute flag the old spectrum stays; with it the new one.
  ConvolveStereoBlock(0, 0, n, n, h.data(), nullptr, in.data(), out.data(), u.spec1.data(), nullptr, u.tail1.data(),
                      nullptr, u.work.data(), 1, 0, 1);
  EXPECT_NEAR(out[5], 1.0f, 1e-5);
  ConvolveStereoBlock(0, 1, n, n, h.data(), nullptr, in.data(), out.data(), u.spec1.data(), nullptr, u.tail1.data(),
                      nullptr, u.work.data(), 1, 0, 1);
  EXPECT_NEAR(out[5], 0.5f, 1e-5);
}

TEST(DspConvolution, CurveModeKeepsTheTwoLowestBins) {
  const int n = 16;
  std::vector<float> H(2 * n + 2, 0.0f), X(2 * n + 2, 0.0f), tail(n, 0.0f), out(n);
  for (int i = 0; i < n; ++i) X[i] = 1.0f + 0.1f * i;
  std::vector<float> spectrum = X;
  // Transforms a copy, because the call below takes X as time samples.
  RealFftForward(spectrum.data(), 2 * n);
  // Bins 2 .. N multiplied by 0 (x 1/500000): only bins 0 and 1 pass.
  ConvolveChannelBlock(n, 0, out.data(), H.data(), tail.data(), X.data(), 0, 1, 1);
  std::vector<float> kept(2 * n + 2, 0.0f);
  // Four floats are two complex bins, real and imaginary parts side by side; the rest of kept
  // stays 0.
  std::copy(spectrum.begin(), spectrum.begin() + 4, kept.begin());
  CcsFftInverse(kept.data(), 2 * n);
  // The first n samples of the inverse transform are the block's output and the last n the tail
  // for the next block. The tail starts at zero, so nothing is added to the output.
  for (int i = 0; i < n; ++i) EXPECT_NEAR(out[i], kept[i], 1e-5) << i;
  for (int i = 0; i < n; ++i) EXPECT_NEAR(tail[i], kept[n + i], 1e-5) << i;
}

TEST(DspConvolution, FirStereoBlocksEqualNumpyConvolve) {
  const int n = 100, blocks = 7;
  const std::vector<float> taps = Noise(33, 9);
  const std::vector<float> left = Noise(n * blocks, 10), right = Noise(n * blocks, 11);
  TarselFirTapState tapState;
  ASSERT_TRUE(nspsFirlInit(taps.data(), 33, &tapState));
  std::vector<float> d1(66), d2(66);
  TarselFirDlyState dly1, dly2;
  // The channels share the taps but need a delay line each, since it carries that channel's past
  // input over the block edges. The reference starts from silence, so both lines have to begin
  // with an empty history.
  nspsFirlInitDlyl(&tapState, d1.data(), nullptr, &dly1);
  nspsFirlInitDlyl(&tapState, d2.data(), nullptr, &dly2);
  std::vector<float> in(2 * n), out(2 * n), wi(n), wo(n), outL, outR;
  for (int b = 0; b < blocks; ++b) {
    for (int i = 0; i < n; ++i) {
      in[2 * i] = left[b * n + i];
      in[2 * i + 1] = right[b * n + i];
    }
    // Value initialisation leaves the fields not set below at zero or null.
    ConvolveBlockArgs a{};
    a.n = n;
    a.input = in.data();
    a.output = out.data();
    a.work = wi.data();
    a.tail1 = wo.data();
    a.taps = &tapState;
    a.delay1 = &dly1;
    a.delay2 = &dly2;
    ConvolveBlock(a, 0);
    for (int i = 0; i < n; ++i) {
      outL.push_back(out[2 * i]);
      outR.push_back(out[2 * i + 1]);
    }
  }
  ExpectClose(outL, Reference(left, taps), 1e-4);
  ExpectClose(outR, Reference(right, taps), 1e-4);
  // Reached even when a comparison fails, as ExpectClose returns only from itself.
  nspsFirlFree(&tapState);
}

// The partitioned path with its owner: an input history ring written
// before each block, the plan, the spectrum store built segment by segment
// and the output ring.
std::vector<float> RunPartitioned(const std::vector<float>& x, const std::vector<float>& h, int B, int P) {
  ConvolutionPlan plan;
  std::memset(&plan, 0, sizeof plan);
  BuildPartitionPlan(1, B, P, static_cast<int>(h.size()), &plan);
  size_t storeFloats = 0;
  for (int i = 0; i < plan.partitionCount; ++i) {
    // Partition i starts at float 2 * B * offset + i, one extra float for each partition before
    // it. With B = 64 and sizes 1, 1, 2 the starts are 0, 129 and 258, and the next is 515. The
    // build loop below uses the same formula; the two must change together.
    storeFloats = std::max(storeFloats, 2 * static_cast<size_t>(B) * (plan.offsets[i] + plan.sizes[i]) + i + 1);
  }
  std::vector<float> store(storeFloats + 8, 0.0f);
  // The store holds the spectra scaled by 1/500000; the response is scaled
  // up by the same so that the output is the plain convolution.
  std::vector<float> scaled(h.size() + 2 * static_cast<size_t>(P), 0.0f);
  for (size_t i = 0; i < h.size(); ++i) scaled[i] = h[i] * 500000.0f;
  for (int i = 0; i < plan.partitionCount; ++i) {
    const int s = plan.sizes[i];
    // The last partition may reach past the response; the zeros appended to scaled keep that read
    // inside the vector.
    BuildIrPartitionSpectrum(i, 1, scaled.data() + static_cast<size_t>(B) * plan.offsets[i], store.data(),
                             2 * B * plan.offsets[i] + i, 2 * B * s, 2 * B * s, 1.0f, 100, 100, nullptr, 1, 1, 100,
                             100, &plan, nullptr, nullptr, 0);
  }
  // The ring's size comes from the plan, so the plan has to be built first.
  const int ringBlocks = 2 * plan.ringHalfLength;
  std::vector<float> ring(static_cast<size_t>(ringBlocks) * B, 0.0f);
  std::vector<float> history(static_cast<size_t>(B) * 64, 0.0f);
  ConvolutionHistory hist;
  std::memset(&hist, 0, sizeof hist);
  // rings[0] stays at the start of the buffer, while rings[1] moves on as the write position.
  hist.rings[0] = history.data();
  hist.rings[1] = history.data();
  hist.length = static_cast<int32_t>(history.size());
  std::vector<float> specWork(2 * static_cast<size_t>(P) + 2), timeWork(2 * static_cast<size_t>(P) + 2), y, out(B);
  // Whole blocks only: a shorter rest of x would be dropped and the output would then fail
  // ExpectClose's length check.
  for (size_t at = 0; at + B <= x.size(); at += static_cast<size_t>(B)) {
    size_t w = static_cast<size_t>(hist.rings[1] - history.data());
    for (int i = 0; i < B; ++i) {
      history[w] = x[at + i];
      w = (w + 1) % history.size();
    }
    // The position must be stored before the call, so that the convolution finds this block as the
    // newest input.
    hist.rings[1] = history.data() + w;
    ConvolvePartitioned(B, store.data(), nullptr, out.data(), specWork.data(), timeWork.data(), ring.data(), 1, 2047,
                        2048, &hist, 1, &plan, 0, 1);
    y.insert(y.end(), out.begin(), out.end());
    // The owner moves the block counter on, once per block and after the convolution.
    ++plan.blockCounter;
  }
  return y;
}

TEST(DspConvolution, PartitionedEqualsNumpyConvolve) {
  const int B = 64, P = 512;
  // 9600 input samples are more than twice the 4096 taps, so the late partitions contribute and
  // the 4096-sample history wraps.
  const std::vector<float> h = Noise(4096, 12, 0.001f), x = Noise(64 * 150, 13);
  const std::vector<float> y = RunPartitioned(x, h, B, P);
  ExpectClose(y, Reference(x, h), 2e-3);
}

TEST(DspConvolution, PartitionPlans) {
  ConvolutionPlan plan;
  std::memset(&plan, 0, sizeof plan);
  BuildPartitionPlan(1, 256, 4096, 65536, &plan);
  // Sizes count blocks of 256 samples. They double up to 4096 / 256 = 16 and then stay there; from
  // the second partition to the first of 16, each starts at an offset equal to its own size.
  const int expected[] = {1, 1, 2, 4, 8, 16, 16, 16};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(plan.sizes[i], expected[i]) << i;
  // Offsets follow the sizes; the partitions cover the whole length.
  int64_t covered = 0;
  for (int i = 0; i < plan.partitionCount; ++i) {
    if (i > 0) {
      EXPECT_EQ(plan.offsets[i], plan.offsets[i - 1] + plan.sizes[i - 1]);
    }
    covered += 256 * static_cast<int64_t>(plan.sizes[i]);
  }
  EXPECT_GE(covered, 65536);
  // Without its last partition the plan must fall short, so none is superfluous.
  EXPECT_LT(covered - 256 * plan.sizes[plan.partitionCount - 1], 65536);
  EXPECT_EQ(plan.sizes[plan.partitionCount], 0);
  EXPECT_EQ(plan.ringHalfLength, 16);

  // The plan is deliberately not cleared: the layout before it had more than 10 entries, so the
  // zero checked at index 10 shows that old sizes do not survive. Here a size of 1 stands for 1024
  // samples, the maximum, as 10 partitions cover 10 * 1024.
  BuildPartitionPlan(0, 256, 1024, 10 * 1024, &plan);
  EXPECT_EQ(plan.partitionCount, 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(plan.sizes[i], 1);
    EXPECT_EQ(plan.offsets[i], i);
  }
  EXPECT_EQ(plan.sizes[10], 0);
  EXPECT_EQ(plan.ringHalfLength, 1);
}

TEST(DspConvolution, LatencyTable) {
  struct Case { int fft, quality, resamp, lat, minLat, part, n, expected; };
  // The sums are the fixed part plus half the partition length: 6096 + 8192 / 2 and 16 + 2048 / 2.
  // These rows expect the half part although the block size divides, unlike the row with no fixed
  // part.
  const Case cases[] = {
      {1, 1, 0, 0, 256, 8192, 8192, 6096 + 4096},
      {0, 1, 0, 0, 256, 2048, 8192, 0},        // no fixed part, block size 0 divides
      {0, 2, 2, 0, 256, 2048, 8192, 16 + 1024},  // quality 2: half the resampler's 32
      {0, 1, 0, 1, 512, 8192, 8192, 0},
      {1, 1, 0, 1, 512, 8192, 8192, 0},         // latency flag: no 6096
      {0, 1, 0, 0, 0, 0, 8192, 0},              // lengths of 0 do not divide by zero
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConvolutionLatency(c.fft, c.quality, c.resamp, c.lat, c.minLat, c.part, c.n), c.expected)
        << c.fft << c.quality << c.resamp << c.lat << " " << c.minLat << " " << c.part;
  }
  // An engine block that is no multiple of the half part reports it: with
  // the latency flag, N / minimum latency parts of 4096 / 16 samples.
  SetEngineBlockSize(300);
  // 8192 / 512 = 16 parts, 4096 / 16 = 256, and 300 is no multiple of 256. In the next line the
  // half part is 2048 / 2 = 1024.
  EXPECT_EQ(ConvolutionLatency(1, 1, 0, 1, 512, 8192, 8192), 256);
  EXPECT_EQ(ConvolutionLatency(0, 1, 0, 0, 256, 2048, 8192), 1024);
  SetEngineBlockSize(2048);
  // 2048 is twice the half part of 1024, so nothing is reported.
  EXPECT_EQ(ConvolutionLatency(0, 1, 0, 0, 256, 2048, 8192), 0);
  // The block size is global; the table above counts on 0, and later tests must not inherit 2048.
  SetEngineBlockSize(0);
}

TEST(DspConvolution, CancelledJobLeavesTheBlockUnwritten) {
  const int n = 64;
  const std::vector<float> h = Noise(32, 20);
  Uniform u(n);
  std::vector<float> in = Noise(2 * n, 21), out(2 * n, 777.0f);
  // The flag is global too, so it is set back right after the call, before anything is checked.
  DspContinueFlag.store(0);
  ConvolveStereoBlock(1, 0, n, 32, h.data(), h.data(), in.data(), out.data(), u.spec1.data(), u.spec2.data(),
                      u.tail1.data(), u.tail2.data(), u.work.data(), 0, 0, 0);
  DspContinueFlag.store(1);
  EXPECT_EQ(out, std::vector<float>(2 * n, 777.0f));
  ConvolveStereoBlock(1, 0, n, 32, h.data(), h.data(), in.data(), out.data(), u.spec1.data(), u.spec2.data(),
                      u.tail1.data(), u.tail2.data(), u.work.data(), 0, 0, 0);
  // One sample settles it: 32 taps and inputs within 1 cannot produce more than 32, far from the
  // marker 777.
  EXPECT_NE(out[0], 777.0f);
}

}  // namespace
