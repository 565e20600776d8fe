/*
 * Convolves blocks in two ways. ConvolveBlock serves short responses, either through a FIR filter
 * or through ConvolveStereoBlock, which splits the channels and runs ConvolveChannelBlock on each
 * with its own tail. For long responses BuildPartitionPlan lays out sizes and offsets, and
 * ConvolvePartitioned uses them to fetch old input through ReadInputHistory, multiply it with the
 * stored spectra and collect the results in an output ring. The plan must be built before the
 * first block, and its blockCounter must advance between blocks, since it selects both the ring
 * position and the partitions due.
 */
#include "dsp/Convolution.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "dsp/Engine.h"
#include "dsp/Equaliser.h"
#include "dsp/Fft.h"
#include "dsp/SampleUtils.h"
#include "platform/outside/Tarsel/Tarsel.h"

namespace {

constexpr float kSpectrumScale = 500000.0f;

inline bool Continue() { return DspContinueFlag.load(std::memory_order_relaxed) != 0; }

// Complex product of two CCS spectra over bins first .. last, into x.
void MultiplySpectra(float* x, const float* h, int first, int last, float scale) {
  for (int k = first; k <= last; ++k) {
    const float xr = x[2 * k], xi = x[2 * k + 1];
    const float hr = h[2 * k], hi = h[2 * k + 1];
    x[2 * k] = (xr * hr - xi * hi) * scale;
    x[2 * k + 1] = (xr * hi + xi * hr) * scale;
  }
}

// A null impulse gives a zero spectrum and so silence. Up to 2n samples are taken, but a block of
// n samples convolves without wrap-around only with a response of at most n + 1.
void ImpulseSpectrum(float* spectrum, const float* impulse, int impulseLength, int n) {
  std::memset(spectrum, 0, sizeof(float) * (2 * static_cast<size_t>(n) + 2));
  const int len = std::clamp(impulseLength, 0, 2 * n);
  if (impulse && len > 0) std::memcpy(spectrum, impulse, sizeof(float) * static_cast<size_t>(len));
  RealFftForward(spectrum, 2 * n);
}

}  // namespace

// With n = 4096, partLen = 1024, minLat = 512 and latFlag 1, r rises from 4 to 8 and h is 256.
// Quality 2 with resampQ 2 adds 16 and reports 272.
int ConvolutionLatency(int fftFlag, int quality, int resampQ, int latFlag, int minLat, int partLen, int n) {
  const int q = resampQ == 2 ? 32 : (resampQ == 1 ? 16 : 0);
  const int p = std::max(std::clamp(partLen, std::min(minLat, n), n), 1);
  // Divisions by a length of 0 count as by 1.
  int r = std::max(1, n / p);
  if (latFlag == 1) r = std::max(std::max(1, n / std::max(minLat, 1)), r);
  const int h = (n / 2) / r;
  int g = (fftFlag && latFlag == 0) ? 6096 : 0;
  if (quality != 1) g = q / 2 + g;
  // With nothing else to add, an engine block that is a whole multiple of h is reported as free of
  // latency: 512 with h = 256 returns 0.
  if (g == 0 && h > 0 && GetEngineBlockSize() % h == 0) return 0;
  return g + h;
}

void BuildPartitionPlan(int mode, int B, int P, int L, ConvolutionPlan* plan) {
  if (!plan) return;
  std::memset(plan->sizes, 0, sizeof plan->sizes);
  std::memset(plan->offsets, 0, sizeof plan->offsets);
  if (B <= 0 || P <= 0) {
    plan->partitionCount = 0;
    return;
  }
  // Mode 0 makes equal partitions, each counted as one block of P samples: P = 1024 and L = 4096
  // give four, at offsets 0 to 3. No transforms are planned here.
  if (mode == 0) {
    const int n = std::max(1, L / P);
    plan->baseBlocks = plan->largeBlocks = n;
    plan->ringHalfLength = 1;
    int i = 0;
    for (; i < 2048; ++i) {
      plan->offsets[i] = i;
      plan->sizes[i] = 1;
      if (static_cast<int64_t>(i + 1) * P >= L || i + 1 == n) break;
    }
    plan->partitionCount = std::min(i + 1, 2048);
    return;
  }
  int base = std::max(1, L / B);
  const int m = std::max(1, L / P);
  if (base < m) base = m;
  plan->baseBlocks = base;
  plan->largeBlocks = m;
  // The largest partition in base blocks. The output ring is twice this long, which is what the
  // transform of that partition fills.
  plan->ringHalfLength = base / m;
  plan->offsets[0] = 0;
  plan->sizes[0] = 1;
  plan->offsets[1] = 1;
  plan->sizes[1] = 1;
  int count = 2;
  // Starts one base block ahead of what the partitions really reach, so the test against L fires
  // once they cover it.
  int64_t covered = 2 * static_cast<int64_t>(B);
  for (int j = 1; j < (L / B) / 2 + 1 && j + 1 < 2048; ++j) {
    covered += static_cast<int64_t>(B) * plan->sizes[j];
    if (covered > L) {
      count = j + 1;
      break;
    }
    // Sizes grow 1, 1, 2, 4 and so on until P / B, so that short partitions answer quickly and
    // long ones save work. B = 256, P = 1024, L = 8192 give sizes 1, 1, 2 and then seven of 4, at
    // offsets 0, 1, 2, 4, 8 up to 28: 32 blocks in all. An offset of at least size - 1 is needed,
    // or a partition would ask for input not yet received.
    const bool doubling = j < 31 && static_cast<int64_t>(P) > static_cast<int64_t>(B) * (int64_t{1} << j);
    plan->sizes[j + 1] = doubling ? (int32_t{1} << j) : P / B;
    plan->offsets[j + 1] = plan->offsets[j] + plan->sizes[j];
    count = j + 2;
  }
  // Entries beyond the plan stay cleared.
  for (int i = count; i < 2048; ++i) plan->sizes[i] = plan->offsets[i] = 0;
  plan->partitionCount = count;
  // The transforms of every partition size are planned now, not in the
  // first blocks.
  int planned = 0;
  for (int i = 0; i < count; ++i) {
    const int s = plan->sizes[i];
    // Equal sizes follow one another, so comparing with the last planned size is enough to skip
    // repeats.
    if (s > 0 && s != planned && static_cast<int64_t>(2) * B * s <= (1 << 24)) {
      PrepareFft(2 * B * s);
      planned = s;
    }
  }
}

void BuildIrPartitionSpectrum(int, int k, const float* source, float* store, int c, int S, int D, float e,
                              float activityA, float activityE, float* curve, int offsetMode, int,
                              float dampingA, float dampingE, ConvolutionPlan* plan, EqBandFilter* bandA,
                              EqBandFilter* bandE, int curveMode) {
  if (!source || !store || e <= 0.0f) return;
  const bool damping = activityA != 100.0f || activityE != 100.0f;
  // Positions scale with 1 / e. Segment 3 with c = 2048 and e = 1 is stored at float 6144 and read
  // from sample 3072, or from the start of source when offsetMode is set.
  const int t = static_cast<int>(k * c / e);
  const int sourceOffset = offsetMode ? 0 : static_cast<int>(0.5 * k * c / e);
  const int transform = static_cast<int>(S / e);
  if (damping && curve) {
    // Curve mode 1 designs its two bands once, at segment 0. Their first value runs from -20 at
    // damping 0 to 0 at 100, so 50 gives -10. Mode 0 instead fills a gain curve that is applied to
    // the bins below.
    if (curveMode == 1 && k == 0) {
      if (dampingA != 100.0f && bandA) {
        const EqBandParams band{-(20.0f - dampingA / 5.0f), 700.0f, 1.0f, 2};
        DesignEqBands(&band, bandA, 1);
      }
      if (dampingE != 100.0f && bandE) {
        const EqBandParams band{-(20.0f - dampingE / 5.0f), 4500.0f, 1.0f, 1};
        DesignEqBands(&band, bandE, 1);
      }
    } else if (curveMode == 0 && plan) {
      DampingCurve(dampingA, dampingE, curve, transform, plan->dampingShape, plan->sampleRate, nullptr, nullptr);
    }
  }
  // Room for the transform actually made as well (a length that is no
  // power of two is rounded up by the FFT).
  const size_t workFloats = std::max(static_cast<size_t>((2.0f * S + 2.0f) / e),
                                     (static_cast<size_t>(1) << FftOrderOf(transform)) + 2);
  float* work = new (std::nothrow) float[workFloats];
  if (!work) return;
  std::memset(work, 0, sizeof(float) * workFloats);
  // Only half of D / e is copied; the zeros behind it give the convolution room to spread without
  // wrapping.
  const int copy = std::min<int>(static_cast<int>(D / e * 0.5f), static_cast<int>(workFloats));
  std::memcpy(work, source + sourceOffset, sizeof(float) * static_cast<size_t>(std::max(copy, 0)));
  RealFftForward(work, transform);
  if (curveMode == 0 && damping && curve) {
    for (int bin = 0; bin <= transform / 2; ++bin) {
      work[2 * bin] *= curve[bin];
      work[2 * bin + 1] *= curve[bin];
    }
  }
  // Stores transform + 1 floats, leaving out the imaginary part of the highest bin, which is zero
  // for real input. ConvolvePartitioned puts it back.
  for (int i = 0; i <= transform; ++i) store[t + i] = work[i] / kSpectrumScale;
  delete[] work;
}

// X must hold N samples followed by zeros. The upper half is cleared again at the end, so the next
// caller only has to fill the first N. If the run flag drops, the output stops early but the tail
// still moves on by a block.
void ConvolveChannelBlock(int N, int, float* out, const float* H, float* tail, float* X, int slot, int curveMode,
                          int layout) {
  RealFftForward(X, 2 * N);
  if (curveMode == 0) {
    MultiplySpectra(X, H, 0, N, 1.0f);
  } else {
    // Curve spectra leave the two lowest bins as they are.
    MultiplySpectra(X, H, 2, N, 1.0f / kSpectrumScale);
  }
  CcsFftInverse(X, 2 * N);
  for (int i = 0; i < N; ++i) tail[i] += X[i];
  for (int i = 0; i < N; ++i) {
    if (!Continue()) break;
    if (layout == 0) {
      out[2 * i + slot] = tail[i];
    } else {
      out[i] = tail[i];
    }
  }
  std::memcpy(tail, X + N, sizeof(float) * static_cast<size_t>(N));
  std::memset(X + N, 0, sizeof(float) * static_cast<size_t>(N));
}

void ConvolveStereoBlock(int init, int recompute, int N, int impulseLength, const float* impulse1,
                         const float* impulse2, const float* input, float* output, float* spectrum1,
                         float* spectrum2, float* tail1, float* tail2, float* work, int mono, int curveMode,
                         int single) {
  if (curveMode != 0 && curveMode != 1) return;
  // Clearing work supplies the zero upper half that the first transform relies on; clearing the
  // tails drops what earlier audio left. Spectrum 2 and tail 2 may be null here, as in mono.
  if (init) {
    PrepareFft(2 * N);
    std::memset(spectrum1, 0, sizeof(float) * (2 * static_cast<size_t>(N) + 2));
    if (spectrum2) std::memset(spectrum2, 0, sizeof(float) * (2 * static_cast<size_t>(N) + 2));
    std::memset(work, 0, sizeof(float) * (2 * static_cast<size_t>(N) + 2));
    std::memset(tail1, 0, sizeof(float) * (static_cast<size_t>(N) + 2));
    if (tail2) std::memset(tail2, 0, sizeof(float) * (static_cast<size_t>(N) + 2));
  }
  const float* h1 = spectrum1;
  const float* h2 = spectrum2;
  if (curveMode == 1) {
    // The impulse buffers hold curves: they are the filter spectra.
    h1 = impulse1;
    h2 = impulse2;
  } else {
    if (init || recompute) ImpulseSpectrum(spectrum1, impulse1, impulseLength, N);
    // Spectrum 2 follows impulse 2's current content in every stereo block.
    if (!mono && !single) ImpulseSpectrum(spectrum2, impulse2, impulseLength, N);
  }
  if (mono) {
    // The block is copied into the work buffer rather than transformed in
    // the caller's input, which holds only N samples.
    for (int i = 0; i < N; ++i) {
      if (!Continue()) return;
      work[i] = input[i];
    }
    ConvolveChannelBlock(N, 0, output, h1, tail1, work, 0, curveMode, 1);
    return;
  }
  // Odd samples go through impulse 1 and tail 1, even samples through impulse 2 and tail 2. A stop
  // during either copy returns before that channel's tail is touched.
  for (int i = 0; i < N; ++i) {
    if (!Continue()) return;
    work[i] = input[2 * i + 1];
  }
  ConvolveChannelBlock(N, 0, output, h1, tail1, work, 1, curveMode, 0);
  for (int i = 0; i < N; ++i) {
    if (!Continue()) return;
    work[i] = input[2 * i];
  }
  ConvolveChannelBlock(N, 0, output, single ? h1 : h2, tail2, work, 0, curveMode, 0);
}

void FirStereoBlock(int N, const float* input, float* output, float* workIn, float* workOut,
                    const TarselFirTapState* taps, TarselFirDlyState* delay1, TarselFirDlyState* delay2, int mono) {
  if (mono) {
    nspsbFirl(taps, delay1, input, output, N);
    return;
  }
  // Each side keeps its own delay line, since the filter state must follow one channel's samples
  // only.
  for (int side = 0; side < 2; ++side) {
    for (int i = 0; i < N; ++i) {
      if (!Continue()) return;
      workIn[i] = input[2 * i + side];
    }
    nspsbFirl(taps, side == 0 ? delay1 : delay2, workIn, workOut, N);
    for (int i = 0; i < N; ++i) {
      if (!Continue()) return;
      output[2 * i + side] = workOut[i];
    }
  }
}

void ConvolveBlock(const ConvolveBlockArgs& a, int selector) {
  if (selector == 1) {
    ConvolveStereoBlock(a.init, a.recompute, a.n, a.impulseLength, a.impulse1, a.impulse2, a.input, a.output,
                        a.spectrum1, a.spectrum2, a.tail1, a.tail2, a.work, a.mono, a.curveMode, a.singleImpulse);
  } else if (selector == 0) {
    // In stereo this path leaves filtered samples in tail 1, so the FFT path needs init set when
    // it takes over.
    FirStereoBlock(a.n, a.input, a.output, a.work, a.tail1, a.taps, a.delay1, a.delay2, a.mono);
  }
}

void ReadInputHistory(int B, float* dst, int outMode, int type, int, int age, const ConvolutionHistory* history,
                      int index, int layout, int averaging) {
  if (!history || !dst || index < 0 || index + 1 >= 16) return;
  const float* start = history->rings[index];
  if (!start || history->length <= 0) return;
  const int e = (outMode == 1 && layout == 0) ? 1 : 2;
  const int frames = history->length / e;
  if (frames <= 0) return;
  // Age 0 is the block that ends at the write position. With B = 256, age 2, write frame 512 and
  // 4096 frames, 512 - 768 = -256 wraps to 3840. The history must hold at least B * (age + 1)
  // frames.
  int pos = static_cast<int>((history->rings[index + 1] - start) / e) - B * (age + 1);
  if (pos < 0) pos += frames;
  if (pos < 0) pos = 0;
  const float* first = history->rings[0];
  if (outMode == 1 && layout == 0) {
    // Plain samples: straight runs up to the ring's end, the run flag read
    // before each.
    int i = 0;
    while (i < B) {
      if (!Continue()) return;
      if (pos >= frames) pos = 0;
      const int run = std::min(B - i, frames - pos);
      std::memcpy(dst + i, start + pos, sizeof(float) * static_cast<size_t>(run));
      i += run;
      pos += run;
    }
    return;
  }
  for (int i = 0; i < B; ++i, ++pos) {
    if (!Continue()) return;
    if (pos >= frames) pos = 0;
    if (outMode == 1 && layout == 0) {
      dst[i] = start[pos];
    } else if (outMode == 1 && averaging && first) {
      dst[i] = first[2 * pos];
    } else if (outMode == 0 && layout == 0) {
      dst[i] = start[2 * pos + (type == 2 ? 1 : 0)];
    } else {
      dst[i] = (start[2 * pos] + start[2 * pos + 1]) / 2.0f;
    }
  }
}

void ConvolvePartitioned(int B, const float* store1, const float* store2, float* out, float* specWork,
                         float* timeWork, float* ring, int outMode, int partLimit, int count,
                         const ConvolutionHistory* history, int type, const ConvolutionPlan* plan, int historyIndex,
                         int active) {
  if (active < 1 || !plan || !store1 || !out || !ring || B <= 0 || plan->ringHalfLength <= 0) return;
  const int ringBlocks = 2 * plan->ringHalfLength;
  const int ringFloats = ringBlocks * B;
  const int f = plan->blockCounter % ringBlocks;
  const bool crossfade = store2 && (plan->crossfade[0] == 1 || plan->crossfade[1] == 1 || plan->crossfade[2] == 1);
  // The index may reach partitionCount itself; that entry has size 0 and is skipped.
  const int last = std::min({plan->partitionCount, count - 1, partLimit, 2047});
  for (int i = 0; i <= last; ++i) {
    const int s = plan->sizes[i];
    // A partition of size s runs every s blocks and takes in s blocks of input. With sizes 1, 2
    // and 4, block 1 runs only the ones of size 1, block 2 adds size 2, and blocks 0 and 4 run all
    // of them.
    if (s == 0 || f % s != 0) continue;
    const int len = 2 * B * s;
    std::memset(timeWork, 0, sizeof(float) * (static_cast<size_t>(len) + 2));
    for (int j = 0; j < s; ++j) {
      const int age = plan->offsets[i] - j;
      if (age < 0) continue;
      ReadInputHistory(B, timeWork + j * B, outMode, type, 0, age, history, historyIndex, plan->historyLayout,
                       plan->averaging);
    }
    // Every stored spectrum has one float more than 2 * B * size, hence the added i: with B = 256,
    // partition 3 at offset 4 starts at 2048 + 3 = 2051.
    const size_t at = 2 * static_cast<size_t>(B) * plan->offsets[i] + static_cast<size_t>(i);
    std::memcpy(specWork, store1 + at, sizeof(float) * (static_cast<size_t>(len) + 1));
    if (crossfade) {
      for (int k = 0; k <= len; ++k) specWork[k] = (specWork[k] + store2[at + k]) / 2.0f;
    }
    specWork[len + 1] = 0.0f;
    RealFftForward(timeWork, len);
    MultiplySpectra(timeWork, specWork, 0, B * s, 1.0f);
    CcsFftInverse(timeWork, len);
    int r = f * B;
    // Results reach beyond the current block and are added to what other partitions left there;
    // later calls emit them.
    for (int k = 0; k < len; ++k) {
      ring[r] += timeWork[k];
      if (++r == ringFloats) r = 0;
    }
  }
  float* block = ring + f * B;
  for (int i = 0; i < B; ++i) {
    if (!Continue()) return;
    if (outMode == 0) {
      out[2 * i + (type == 2 ? 1 : 0)] = block[i];
    } else {
      out[i] = block[i];
    }
  }
  // An emitted block must be empty when the ring comes round to it again, because partitions add
  // to it.
  std::memset(block, 0, sizeof(float) * static_cast<size_t>(B));
}
