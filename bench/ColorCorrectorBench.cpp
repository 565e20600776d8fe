// The colour-correction tables on a full-HD video frame (1920 x 1080, 24-bit
// rows): the master table on every byte and the three channel tables,
// beside a plain reference loop doing the same lookups over the frame as one
// flat array, and beside computing the curve for every byte without a table.
// Run: build/bin/bench_colorcorrector
// The Reference rows are the baseline each ColorCorrector row is read against.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "views/colour/ColorCorrector.h"

namespace {

// Measures table-based colour correction over an in-memory frame, with hand-written loops as
// baselines. Every benchmark builds the same pseudo-random frame and does its setup before the
// timed loop, so only the pass over the pixels is measured. A corrector benchmark and its
// reference must use the same correction values, or their rows no longer compare. The reference
// loops write back into the frame, so each iteration starts from the bytes the last one left.
constexpr int kWidth = 1920, kHeight = 1080;

std::vector<BYTE> Frame() {
  // A row of 1920 pixels is 5760 bytes, already a multiple of four, so rows need no padding and
  // the frame is 6,220,800 bytes. The flat loops and the byte counts below rely on this.
  std::vector<BYTE> frame(static_cast<size_t>(CColorCorrector::RowSize(kWidth)) * kHeight);
  uint32_t seed = 12345;
  for (auto& b : frame) {
    // The multiplication wraps modulo 2^32, and the fixed seed makes the frame identical in every
    // run.
    seed = seed * 1103515245u + 12345u;
    // The top byte is taken because the low bits of such a generator repeat after short periods.
    b = static_cast<BYTE>(seed >> 24);
  }
  return frame;
}

void ColorCorrector_Master(benchmark::State& state) {
  auto frame = Frame();
  CColorCorrector corrector;
  corrector.SetCorrection(2, 12000);
  for (auto _ : state) {
    corrector.ApplyMaster(frame.data(), kWidth, kHeight, CColorCorrector::eAllBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kWidth) * kHeight * 3);
}

void Reference_MasterLookup(benchmark::State& state) {
  auto frame = Frame();
  CColorCorrector corrector;
  corrector.SetCorrection(2, 12000);
  BYTE table[256];
  // Copied before the timed loop, so the accessor is not part of the measurement.
  for (int i = 0; i < 256; ++i) table[i] = corrector.MasterTable()[i];
  for (auto _ : state) {
    BYTE* p = frame.data();
    const size_t n = frame.size();
    for (size_t i = 0; i < n; ++i) p[i] = table[p[i]];
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kWidth) * kHeight * 3);
}

void Reference_CurvePerByte(benchmark::State& state) {
  auto frame = Frame();
  // The parabola a*x*x + b*x passes through 0, 128*d and 255 at x = 0, 128 and 255. With 12000, d
  // is about 1.293, so 128 gives about 165.5, stored as 165.
  const double d = 0.8 * 12000 / 32768.0 + 1, a = (1 - d) / 127, b = (255 * d - 128) / 127;
  for (auto _ : state) {
    BYTE* p = frame.data();
    const size_t n = frame.size();
    for (size_t i = 0; i < n; ++i) {
      const double x = p[i];
      const double v = a * x * x + b * x;
      p[i] = v <= 0 ? 0 : v >= 255 ? 255 : static_cast<BYTE>(v);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kWidth) * kHeight * 3);
}

void ColorCorrector_Channels(benchmark::State& state) {
  auto frame = Frame();
  CColorCorrector corrector;
  corrector.SetCorrection(10, -20000);
  for (auto _ : state) {
    corrector.ApplyChannels(frame.data(), kWidth, kHeight, CColorCorrector::RowSize(kWidth));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kWidth) * kHeight * 3);
}

void Reference_ChannelLookup(benchmark::State& state) {
  auto frame = Frame();
  CColorCorrector corrector;
  corrector.SetCorrection(10, -20000);
  BYTE tables[3][256];
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 256; ++i) tables[k][i] = corrector.ChannelTable(k)[i];
  for (auto _ : state) {
    BYTE* p = frame.data();
    const size_t n = static_cast<size_t>(kWidth) * kHeight * 3;
    // Each byte's position within its pixel picks the table; a padded row would shift that order
    // for all following rows.
    for (size_t i = 0; i + 2 < n; i += 3) {
      p[i] = tables[0][p[i]];
      p[i + 1] = tables[1][p[i + 1]];
      p[i + 2] = tables[2][p[i + 2]];
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kWidth) * kHeight * 3);
}

void ColorCorrector_AnalyseLevels(benchmark::State& state) {
  auto frame = Frame();
  CColorCorrector corrector;
  for (auto _ : state) {
    CColorCorrector::LevelsResult result;
    // Keeps the returned value in use, so the compiler cannot drop it as unused.
    benchmark::DoNotOptimize(
        corrector.AnalyseLevels(frame.data(), kWidth, kHeight, CColorCorrector::RowSize(kWidth), result));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kWidth) * kHeight * 3);
}

}  // namespace

// Rows print in registration order, so each reference follows the corrector row it belongs to.
BENCHMARK(ColorCorrector_Master)->Unit(benchmark::kMillisecond);
BENCHMARK(Reference_MasterLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(Reference_CurvePerByte)->Unit(benchmark::kMillisecond);
BENCHMARK(ColorCorrector_Channels)->Unit(benchmark::kMillisecond);
BENCHMARK(Reference_ChannelLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(ColorCorrector_AnalyseLevels)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
