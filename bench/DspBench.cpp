// The engine's FFTs and convolution kernels beside bare FFTW3 calls doing
// the same work on the same data:
// - RealFftForward / CcsFftInverse (N 256 .. 65536) beside fftwf_execute of
//   a measured in-place plan (the inverse with the same 1/N scaling);
// - ConvolveStereoBlock (uniform, one impulse of N samples, stereo blocks
//   of N) beside a bare overlap-add of both channels;
// - ConvolvePartitioned (a 3 s impulse at 44.1 kHz, base block 256, largest
//   partition 8192) beside a bare overlap-add of the same partitions with
//   the same spectra, input history and output ring.
// - ProcessSpectralBlock (frame mode 4, N 512 .. 2048, stereo float blocks
//   of 512 frames, each frame through the forward and inverse transform)
//   beside a bare FFTW3 STFT round trip: windowed frames of both channels
//   every hop, r2c and c2r, windowed overlap-add, one hop out, as many
//   hops per block as the engine runs on average.
// Each figure is the median of --repeat runs of many calls. Goals: the FFTs
// within 1.1x, the convolutions within 1.25x of the bare calls.
// Run: build/bin/bench_dsp [--repeat N]

#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "dsp/Convolution.h"
#include "dsp/Fft.h"
#include "dsp/SpectralFrames.h"
#include "platform/outside/Tarsel/Tarsel.h"

namespace {

using Clock = std::chrono::steady_clock;
// Must stay at 1 or more, because Time takes the middle of a list with this many entries; main
// clamps the option for that reason.
int g_repeat = 7;

// Median time per call in microseconds of `calls` calls.
double Time(int calls, const std::function<void()>& body) {
  // The body keeps its state from one run to the next, so block counters and ring buffers carry on
  // instead of starting afresh.
  std::vector<double> runs;
  for (int r = 0; r < g_repeat; ++r) {
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) body();
    runs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / calls);
  }
  std::sort(runs.begin(), runs.end());
  // With an even count this is the upper of the two middle values: for 4 runs it picks index 2,
  // the third smallest.
  return runs[runs.size() / 2];
}

// Owns one zeroed FFTW allocation, which has the alignment that FFTW's SIMD code relies on; a plan
// made on one such buffer may be executed on another. Copying is deleted because two owners would
// free the same pointer.
struct FloatBuf {
  float* p;
  explicit FloatBuf(size_t n) : p(fftwf_alloc_real(n)) { std::memset(p, 0, n * sizeof(float)); }
  ~FloatBuf() { fftwf_free(p); }
  FloatBuf(const FloatBuf&) = delete;
  FloatBuf& operator=(const FloatBuf&) = delete;
};

// A fixed seed gives the same samples on each run of the program, and two buffers of equal length
// filled with the same seed hold equal data.
void Noise(float* v, size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  for (size_t i = 0; i < n; ++i) v[i] = d(rng);
}

// The flag compares the unrounded ratio with the goal: 11.5 us against 10 us is 1.15x, over a goal
// of 1.1. It is only printed and does not change the exit status.
void Row(const char* what, double ours, double bare, double goal) {
  std::printf("%-40s %10.2f us  bare %10.2f us  ratio %5.2fx  (goal %.2fx)%s\n", what, ours, bare, ours / bare, goal,
              ours / bare > goal ? "  OVER" : "");
}

// In place, n real samples become n / 2 + 1 complex bins, so buf needs n + 2 floats. Planning with
// FFTW_MEASURE runs trial transforms in buf and destroys its contents: fill the buffer after
// making the plan.
fftwf_plan BareR2c(int n, float* buf) {
  return fftwf_plan_dft_r2c_1d(n, buf, reinterpret_cast<fftwf_complex*>(buf), FFTW_MEASURE);
}
// FFTW's inverse is unscaled, so a forward and inverse pair returns the input times n; callers
// multiply by 1/n themselves. The buffer needs n + 2 floats here too.
fftwf_plan BareC2r(int n, float* buf) {
  return fftwf_plan_dft_c2r_1d(n, reinterpret_cast<fftwf_complex*>(buf), buf, FFTW_MEASURE);
}

// Complex product of interleaved (re, im) pairs, written over x. Both parts of x are read first,
// since the new real part would otherwise spoil the imaginary one. Example: (1 + 2i)(3 + 4i) gives
// 3 - 8 = -5 and 4 + 6 = 10.
void MultiplyInto(float* x, const float* h, int bins) {
  for (int k = 0; k < bins; ++k) {
    const float xr = x[2 * k], xi = x[2 * k + 1];
    x[2 * k] = xr * h[2 * k] - xi * h[2 * k + 1];
    x[2 * k + 1] = xr * h[2 * k + 1] + xi * h[2 * k];
  }
}

void BenchFft() {
  for (int n = 256; n <= 65536; n *= 2) {
    FloatBuf src(n + 2), buf(n + 2), spec(n + 2);
    Noise(src.p, n, 1);
    // The planner's time limit is global to FFTW; lifting it lets the measuring finish, so that
    // the bare side gets a fully measured plan.
    fftwf_set_timelimit(FFTW_NO_TIMELIMIT);
    fftwf_plan fwd = BareR2c(n, buf.p);
    fftwf_plan inv = BareC2r(n, buf.p);
    TarselPrepareFft(FftOrderOf(n));
    std::memcpy(spec.p, src.p, n * sizeof(float));
    // The inverse runs start from a real signal's spectrum. Both inverses read this same buffer,
    // so the engine's bin layout has to match FFTW's interleaved one.
    RealFftForward(spec.p, n);
    // Fewer calls as the transform grows, to keep the runs of similar length: 4194304 / 256 =
    // 16384 calls for the smallest size and 64 for the largest.
    const int calls = std::max(20, (1 << 22) / n);
    const size_t bytes = (n + 2) * sizeof(float);
    // The transforms work in place, so each call needs a new copy of its input. The copy is timed
    // on both sides and pulls the ratio slightly towards 1.
    const double oursF = Time(calls, [&] {
      std::memcpy(buf.p, src.p, bytes);
      RealFftForward(buf.p, n);
    });
    const double bareF = Time(calls, [&] {
      std::memcpy(buf.p, src.p, bytes);
      fftwf_execute_dft_r2c(fwd, buf.p, reinterpret_cast<fftwf_complex*>(buf.p));
    });
    const double oursI = Time(calls, [&] {
      std::memcpy(buf.p, spec.p, bytes);
      CcsFftInverse(buf.p, n);
    });
    const double bareI = Time(calls, [&] {
      std::memcpy(buf.p, spec.p, bytes);
      fftwf_execute_dft_c2r(fwd == nullptr ? nullptr : inv, reinterpret_cast<fftwf_complex*>(buf.p), buf.p);
      const float s = 1.0f / n;
      for (int i = 0; i < n; ++i) buf.p[i] *= s;
    });
    char label[64];
    std::snprintf(label, sizeof label, "RealFftForward N=%d", n);
    Row(label, oursF, bareF, 1.1);
    std::snprintf(label, sizeof label, "CcsFftInverse N=%d", n);
    Row(label, oursI, bareI, 1.1);
    fftwf_destroy_plan(fwd);
    fftwf_destroy_plan(inv);
  }
}

void BenchStereoBlock() {
  for (int n : {256, 1024, 4096}) {
    const int blocks = 64;
    std::vector<float> ir(n), in(2 * static_cast<size_t>(n) * blocks), out(2 * static_cast<size_t>(n));
    Noise(ir.data(), ir.size(), 2);
    Noise(in.data(), in.size(), 3);
    FloatBuf spec1(2 * n + 2), spec2(2 * n + 2), tail1(n + 2), tail2(n + 2), work(2 * n + 2);
    TarselPrepareFft(FftOrderOf(2 * n));
    // Run once outside the timing, with a first argument of 1 where the timed calls pass 0; the
    // spectrum and tail buffers it is given are the ones those calls go on using.
    ConvolveStereoBlock(1, 0, n, n, ir.data(), nullptr, in.data(), out.data(), spec1.p, spec2.p, tail1.p, tail2.p,
                        work.p, 0, 0, 1);
    int b = 0;
    // One run makes 64 calls and so walks through the whole input once; the modulo takes the next
    // run back to the first block.
    const double ours = Time(blocks, [&] {
      ConvolveStereoBlock(0, 0, n, n, ir.data(), nullptr, in.data() + 2 * static_cast<size_t>(n) * (b++ % blocks),
                          out.data(), spec1.p, spec2.p, tail1.p, tail2.p, work.p, 0, 0, 1);
    });
    // Bare: the same spectrum, two channels of fwd, multiply, inverse
    // (scaled), overlap-add, interleave.
    FloatBuf h(2 * n + 2), x(2 * n + 2), t1(n), t2(n);
    std::memcpy(h.p, ir.data(), n * sizeof(float));
    fftwf_set_timelimit(FFTW_NO_TIMELIMIT);
    fftwf_plan hf = BareR2c(2 * n, h.p);
    // Making the plan overwrote h, so it is cleared and filled again before the transform. The
    // upper half stays zero as padding for the linear convolution.
    std::memset(h.p, 0, (2 * n + 2) * sizeof(float));
    std::memcpy(h.p, ir.data(), n * sizeof(float));
    fftwf_execute(hf);
    fftwf_plan fwd = BareR2c(2 * n, x.p), inv = BareC2r(2 * n, x.p);
    const float scale = 1.0f / (2 * n);
    b = 0;
    const double bare = Time(blocks, [&] {
      const float* blockIn = in.data() + 2 * static_cast<size_t>(n) * (b++ % blocks);
      // The side is also the channel's offset within an interleaved frame; each channel has its
      // own tail, while x is shared and refilled for each.
      for (int side = 1; side >= 0; --side) {
        float* tail = side ? t1.p : t2.p;
        for (int i = 0; i < n; ++i) x.p[i] = blockIn[2 * i + side];
        // Without the zeroed upper half, the product of the spectra would be a circular
        // convolution and the end of the result would wrap onto its start.
        std::memset(x.p + n, 0, (n + 2) * sizeof(float));
        fftwf_execute_dft_r2c(fwd, x.p, reinterpret_cast<fftwf_complex*>(x.p));
        MultiplyInto(x.p, h.p, n + 1);
        fftwf_execute_dft_c2r(inv, reinterpret_cast<fftwf_complex*>(x.p), x.p);
        // The old tail must be added before the next line replaces it. For n = 256 the result has
        // 511 samples: 256 go out now and the remaining 255 wait in the tail for the next block.
        for (int i = 0; i < n; ++i) out[2 * i + side] = tail[i] + x.p[i] * scale;
        for (int i = 0; i < n; ++i) tail[i] = x.p[n + i] * scale;
      }
    });
    char label[64];
    std::snprintf(label, sizeof label, "ConvolveStereoBlock N=%d", n);
    Row(label, ours, bare, 1.25);
    fftwf_destroy_plan(hf);
    fftwf_destroy_plan(fwd);
    fftwf_destroy_plan(inv);
  }
}

void BenchPartitioned() {
  const int B = 256, P = 8192, L = 3 * 44100;
  ConvolutionPlan* plan = new ConvolutionPlan{};
  BuildPartitionPlan(1, B, P, L, plan);
  // Only the first L samples are noise; the zeros behind them keep a last partition that reaches
  // past the impulse's end inside the vector.
  std::vector<float> ir(static_cast<size_t>(L) + 2 * P);
  Noise(ir.data(), static_cast<size_t>(L), 4);
  size_t storeFloats = 0;
  for (int i = 0; i < plan->partitionCount; ++i) {
    // Partition i starts at 2 * B * offset + i. Its spectrum has 2 * B * size + 2 floats, of which
    // the last, the imaginary part of the top bin, is zero and not stored; hence one extra float
    // per partition, which adds up to the + i.
    storeFloats = std::max(storeFloats, 2 * static_cast<size_t>(B) * (plan->offsets[i] + plan->sizes[i]) + i + 2);
  }
  std::vector<float> store(storeFloats);
  for (int i = 0; i < plan->partitionCount; ++i) {
    const int s = plan->sizes[i];
    BuildIrPartitionSpectrum(i, 1, ir.data() + static_cast<size_t>(B) * plan->offsets[i], store.data(),
                             2 * B * plan->offsets[i] + i, 2 * B * s, 2 * B * s, 1.0f, 100, 100, nullptr, 1, 1, 100,
                             100, plan, nullptr, nullptr, 0);
  }
  // Covers each transform length from 512 (s = 1) to 16384 (s = 32), before any timing starts.
  for (int s = 1; s <= P / B; s *= 2) TarselPrepareFft(FftOrderOf(2 * B * s));
  const int ringBlocks = 2 * plan->ringHalfLength;
  // Long enough for the last partition: from either write position below, its oldest block lies at
  // block size + 1 or size + 2 of the history, so the read doesn't wrap.
  const int historyBlocks = plan->offsets[plan->partitionCount - 1] + plan->sizes[plan->partitionCount - 1] + 4;
  std::vector<float> history(static_cast<size_t>(B) * historyBlocks);
  Noise(history.data(), history.size(), 5);
  ConvolutionHistory hist{};
  hist.rings[0] = history.data();
  hist.length = static_cast<int32_t>(history.size());
  FloatBuf specWork(2 * P + 2), timeWork(2 * P + 2);
  std::vector<float> ring(static_cast<size_t>(ringBlocks) * B), out(B);
  // A full cycle of the output ring per run, so that every partition's
  // turn is counted as often as it comes.
  int block = 0;
  const int calls = ringBlocks * 4;
  const double ours = Time(calls, [&] {
    // The write position alternates between the last block and the one before it; the bare loop
    // computes the same position from its own counter.
    hist.rings[1] = history.data() + static_cast<size_t>(B) * (historyBlocks - 1 - (block % 2));
    plan->blockCounter = block++;
    ConvolvePartitioned(B, store.data(), nullptr, out.data(), specWork.p, timeWork.p, ring.data(), 1, 2047, 2048,
                        &hist, 1, plan, 0, 1);
  });

  // Bare: the same partitions, spectra, history reads and ring.
  fftwf_set_timelimit(FFTW_NO_TIMELIMIT);
  // Indexed by FftOrderOf of the transform length; slots without a plan stay null and are skipped
  // when the plans are destroyed.
  std::vector<fftwf_plan> fwd(32, nullptr), inv(32, nullptr);
  for (int s = 1; s <= P / B; s *= 2) {
    const int o = FftOrderOf(2 * B * s);
    fwd[o] = BareR2c(2 * B * s, timeWork.p);
    inv[o] = BareC2r(2 * B * s, timeWork.p);
  }
  std::vector<float> ring2(ring.size());
  block = 0;
  const double bare = Time(calls, [&] {
    const size_t write = static_cast<size_t>(B) * (historyBlocks - 1 - (block % 2));
    const int f = block++ % ringBlocks;
    for (int i = 0; i < plan->partitionCount; ++i) {
      const int s = plan->sizes[i];
      // A partition of s blocks runs on every s-th block only, as its result covers s blocks of
      // new output. A size 32 partition therefore runs at f = 0, 32, 64 and so on.
      if (f % s != 0) continue;
      const int len = 2 * B * s;
      std::memset(timeWork.p, 0, (len + 2) * sizeof(float));
      // Gathers s blocks, oldest first, into the lower half of the buffer; the upper half stays
      // zero as padding. With offset 3 and s = 2 the ages are 3 and 2, so the reads start 4 and 3
      // blocks before the write position.
      for (int j = 0; j < s; ++j) {
        const int age = plan->offsets[i] - j;
        long pos = static_cast<long>(write) - static_cast<long>(B) * (age + 1);
        if (pos < 0) pos += static_cast<long>(history.size());
        std::memcpy(timeWork.p + j * B, history.data() + pos, B * sizeof(float));
      }
      const size_t at = 2 * static_cast<size_t>(B) * plan->offsets[i] + i;
      std::memcpy(specWork.p, store.data() + at, (len + 1) * sizeof(float));
      // Puts back the imaginary part of the top bin that the store leaves out, so that
      // MultiplyInto can use all B * s + 1 bins.
      specWork.p[len + 1] = 0;
      const int o = FftOrderOf(len);
      fftwf_execute_dft_r2c(fwd[o], timeWork.p, reinterpret_cast<fftwf_complex*>(timeWork.p));
      MultiplyInto(timeWork.p, specWork.p, B * s + 1);
      fftwf_execute_dft_c2r(inv[o], reinterpret_cast<fftwf_complex*>(timeWork.p), timeWork.p);
      const float scale = 1.0f / len;
      // The result is twice the partition's length, so it is added from the current block onwards
      // into blocks that go out later, wrapping at the ring's end.
      int r = f * B;
      for (int k = 0; k < len; ++k) {
        ring2[r] += timeWork.p[k] * scale;
        if (++r == static_cast<int>(ring2.size())) r = 0;
      }
    }
    std::memcpy(out.data(), ring2.data() + f * B, B * sizeof(float));
    // The slot is cleared once it has gone out; otherwise the next cycle of the ring would add to
    // old output.
    std::memset(ring2.data() + f * B, 0, B * sizeof(float));
  });
  char label[80];
  std::snprintf(label, sizeof label, "ConvolvePartitioned 3 s, %d parts", plan->partitionCount);
  Row(label, ours, bare, 1.25);
  for (auto p : fwd) {
    if (p) fftwf_destroy_plan(p);
  }
  for (auto p : inv) {
    if (p) fftwf_destroy_plan(p);
  }
  delete plan;
}

// Pulls from a long noise stream, wrapping.
class NoiseInput : public ISpectralInput {
public:
  explicit NoiseInput(size_t samples) : m_data(samples) { Noise(m_data.data(), samples, 9); }
  // Returns a pointer into the stream itself, so nothing is copied. When the rest is too short for
  // the request, it is dropped and reading restarts at the beginning; a single request must not be
  // longer than the whole stream.
  const void* PullSpectralInput(int bytes, bool) override {
    const size_t n = static_cast<size_t>(bytes) / 4;
    if (m_at + n > m_data.size()) m_at = 0;
    const float* p = m_data.data() + m_at;
    m_at += n;
    return p;
  }

private:
  std::vector<float> m_data;
  size_t m_at = 0;
};

// The kernel leaves the frame as it was apart from rounding, so the time measured is that of the
// framing and the two transforms.
void RoundTrip(void*, float* frame, int n, int) {
  RealFftForward(frame, n);
  CcsFftInverse(frame, n);
}

void BenchSpectral() {
  const int block = 512;
  for (int n : {512, 1024, 2048}) {
    SpectralFrameEngine engine;
    SpectralStream stream;
    stream.floatSamples = 1;
    stream.ringLength = SpectralRingLength(2, block);
    stream.ring.assign(static_cast<size_t>(stream.ringLength), 0.0f);
    NoiseInput input(1 << 20);
    std::vector<float> out(2 * block);
    const SpectralFrameKernel kernel{RoundTrip, nullptr};
    // The first call uses the pre-roll length and passes 1 where the timed calls pass 0. The block
    // size and the output are set for the timed calls only after it.
    stream.blockSamples = 2 * GetPreRollLength(4, n);
    ProcessSpectralBlock(engine, stream, n, 4, 1, 2, &input, nullptr, kernel);
    stream.blockSamples = 2 * block;
    stream.floatOut = out.data();
    const int calls = 200;
    const double ours = Time(calls, [&] { ProcessSpectralBlock(engine, stream, n, 4, 0, 2, &input, nullptr, kernel); });

    // Bare: the same hops with FFTW3 plans of its own.
    const int hop = n / 4, span = 4 * n;
    FloatBuf frame(static_cast<size_t>(n + 2));
    fftwf_plan fwd = BareR2c(n, frame.p), inv = BareC2r(n, frame.p);
    std::vector<float> window(static_cast<size_t>(n));
    // A triangle from 0 at the start to 1 in the middle: for n = 512, sample 128 gets 0.5 and
    // sample 256 gets 1.
    for (int i = 0; i < n; ++i) window[static_cast<size_t>(i)] = 1.0f - std::fabs(2.0f * i / n - 1.0f);
    std::vector<float> ring[2], sum[2];
    for (int c = 0; c < 2; ++c) {
      ring[c].assign(static_cast<size_t>(span), 0.0f);
      sum[c].assign(static_cast<size_t>(span), 0.0f);
    }
    std::vector<float> source(1 << 20);
    // Same length and seed as the NoiseInput above, so both sides read identical samples.
    Noise(source.data(), source.size(), 9);
    size_t at = 0;
    int write = 0, read = 0;
    const float scale = 1.0f / static_cast<float>(n);
    const double hopsPerBlock = static_cast<double>(block) / hop;
    // Carries a fraction of a hop over to the next call. The sizes used here come out whole: 4, 2
    // and 1 hops per block of 512.
    double owed = 0.0;
    const double bare = Time(calls, [&] {
      owed += hopsPerBlock;
      for (; owed >= 1.0; owed -= 1.0) {
        if (at + 2 * static_cast<size_t>(hop) > source.size()) at = 0;
        for (int i = 0; i < hop; ++i) {
          ring[0][static_cast<size_t>((write + i) % span)] = source[at + 2 * static_cast<size_t>(i)] * 32768.0f;
          ring[1][static_cast<size_t>((write + i) % span)] = source[at + 2 * static_cast<size_t>(i) + 1] * 32768.0f;
        }
        at += 2 * static_cast<size_t>(hop);
        write = (write + hop) % span;
        // Start of the newest n samples. Adding span keeps the left side of the modulo from going
        // negative: for n = 512 and write = 128 it gives 128 - 512 + 2048 = 1664.
        const int start = (write - n + span) % span;
        for (int c = 0; c < 2; ++c) {
          for (int i = 0; i < n; ++i) frame.p[i] = ring[c][static_cast<size_t>((start + i) % span)] * window[static_cast<size_t>(i)];
          fftwf_execute(fwd);
          fftwf_execute(inv);
          for (int i = 0; i < n; ++i)
            sum[c][static_cast<size_t>((start + i) % span)] += frame.p[i] * scale * window[static_cast<size_t>(i)];
        }
        for (int i = 0; i < hop; ++i) {
          const size_t k = static_cast<size_t>((read + i) % span);
          out[static_cast<size_t>(2 * (i % block))] = sum[0][k] / 32768.0f;
          out[static_cast<size_t>(2 * (i % block) + 1)] = sum[1][k] / 32768.0f;
          sum[0][k] = sum[1][k] = 0.0f;
        }
        read = (read + hop) % span;
      }
    });
    fftwf_destroy_plan(fwd);
    fftwf_destroy_plan(inv);
    char label[64];
    std::snprintf(label, sizeof label, "spectral frames N=%d, 512 frames", n);
    Row(label, ours, bare, 1.25);
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    // Text that isn't a number reads as 0 and becomes 1. The last --repeat wins, and one without a
    // value after it is ignored.
    if (std::string(argv[i]) == "--repeat") g_repeat = std::max(1, std::atoi(argv[i + 1]));
  }
  std::printf("times per call (median of %d runs); bare = FFTW3 called directly on the same data\n", g_repeat);
  BenchFft();
  BenchStereoBlock();
  BenchPartitioned();
  BenchSpectral();
  return 0;
}
