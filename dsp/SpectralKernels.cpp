/*
 * Smooths, cleans, stretches and measures spectra and sample blocks in arrays the caller owns;
 * whatever must survive between calls (smoothing state, cadence counters, peak records) comes in
 * by pointer. The two band smoothers place band means, let FillBetween join them and then restore
 * the lowest bins from the input. The spectrum meters gain or copy the bins in a work buffer,
 * transform it back to samples and turn the extreme sample into decibels through ClampedLevel
 * before drawing. FeedAnalysisDisplay stands apart and copies two spectra into a DSP object's
 * display buffers.
 */
#include "dsp/SpectralKernels.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/Fft.h"
#include "dsp/FxParamBridge.h"
#include "dsp/LevelMeter.h"
#include "platform/outside/Tarsel/Tarsel.h"

void SmoothSpectrumTime(const float* values, float* out, float* state, int n, float fallAmount, float riseAmount) {
  for (int i = 0; i < n / 2; ++i) {
    const float x = values[i];
    const float s = state[i];
    // k is the share of the old state that stays. A fall of 50 takes state 10 and input 0 to 5. A
    // fall of 100 holds the state against lower values, while a rise of 100 still lets about 2 %
    // of the input through because of the divisor 102.
    const float k = x < s ? fallAmount / 100.0f : riseAmount / 102.0f;
    const float y = (1.0f - k) * x + k * s;
    out[i] = y;
    state[i] = y;
  }
}

namespace {

// Linear interpolation from (fromPos, fromValue) exclusive to (toPos,
// toValue) inclusive, within out[0 .. size - 1].
void FillBetween(float* out, int size, int fromPos, float fromValue, int toPos, float toValue) {
  // The smoothers start from bin 10, so early narrow bands can land at or below the previous
  // point. Only the point itself is written then, which also keeps span from being 0.
  if (toPos <= fromPos) {
    if (toPos >= 0 && toPos < size) out[toPos] = toValue;
    return;
  }
  const float span = static_cast<float>(toPos - fromPos);
  // The start is clipped to 0 but the weight still counts from fromPos, so a line that enters from
  // outside the array keeps its slope.
  for (int p = std::max(fromPos + 1, 0); p <= toPos && p < size; ++p)
    out[p] = fromValue + (toValue - fromValue) * static_cast<float>(p - fromPos) / span;
}

void KeepLowBins(const float* copy, float* out, int n) {
  for (int i = 0; i <= n / 128; ++i) out[i] = copy[i];
}

}  // namespace

// With w = 2 the first band takes bins 0 to 4 and lands on bin 1, the next takes 4 to 7 and lands
// on bin 4, and bins 2 and 3 are interpolated. Bins past the last centre keep what out held. copy
// must be a separate array, since the low bins are restored from it at the end.
void SmoothSpectrumBands(const float* copy, float* out, int n, int w) {
  if (n <= 0) return;
  w = std::max(w, 1);
  const int half = n / 2;
  int prevPos = 10;
  float prevValue = 0.0f;
  double sum = 0.0;
  int count = 0;
  int need = 2 * w + 1;
  for (int i = 0; i <= half; ++i) {
    sum += copy[i];
    if (++count < need) continue;
    const float value = static_cast<float>(sum / (2.0 * w));
    const int centre = i - (w + 1);
    FillBetween(out, half + 1, prevPos, prevValue, centre, value);
    prevPos = centre;
    prevValue = value;
    sum = copy[i];
    count = 1;
    need = 2 * w;
  }
  KeepLowBins(copy, out, n);
}

void SmoothSpectrumWidening(const float* copy, float* out, int n, int w) {
  if (n < 4) return;
  w = std::max(w, 1);
  const int half = n / 2;
  int prevPos = 10;
  float prevValue = 0.0f;
  double sum = 0.0;
  int count = 0;
  float length = static_cast<float>(w);
  for (int i = 0; i < n; ++i) {
    if (i > 0) {
      // From i = half - 2 on the index sticks at half - 1, so the last bin feeds the bands while i
      // runs on to n.
      sum += copy[std::min(i + 1, half - 1)];
      ++count;
    }
    if (count < std::max(static_cast<int>(length), 1)) continue;
    const float value = static_cast<float>(sum / count);
    const int pos = i - w / 2 - 1;
    FillBetween(out, n, prevPos, prevValue, pos, value);
    prevPos = pos;
    prevValue = value;
    length *= 1.09f;
    sum = 0.0;
    count = 0;
    // Stepping back makes the next band begin with the value that closed this one. With w = 1 the
    // first nine bands all read i = 1, until 1.09^9 = 2.17 lets a band hold two values; the growth
    // of length is what moves the loop on.
    if (i > 0) --i;
  }
  KeepLowBins(copy, out, n);
}

void SuppressSpectralIslands(const float* copy, float* spectrum, const float* reference, int n, int thresholdDb) {
  const float low = 1e-5f;
  const float high = 2e-5f;
  // Both island tests clear bin k - 1: starting one above the lowest bin
  // that may change keeps every bin below it as it is.
  const int lowest = 2 * (n / 128) + 1;
  // The bounds keep k - 2 and k + 1 inside bins 0 .. n/2 - 1.
  for (int k = std::max(lowest + 1, 2); k <= n / 2 - 2; ++k) {
    // k is the upper bin of a pair with quiet bins on both sides. For a threshold of -20 the pair
    // is cleared below 65 dB (a weighted reference of about 1778), a single bin below 70 dB (about
    // 3162). A reference of 0 gives -inf and so counts as low.
    if (copy[k + 1] <= low && copy[k] > high && copy[k - 1] > high && copy[k - 2] <= low) {
      const double level = 20.0 * std::log10(0.5 * reference[k] + reference[k - 1]);
      if (level < thresholdDb + 85) {
        spectrum[k] = low;
        spectrum[k - 1] = low;
      }
    } else if (copy[k] <= low && copy[k - 1] > high && copy[k - 2] <= low) {
      const double level = 20.0 * std::log10(static_cast<double>(reference[k - 1]));
      if (level < thresholdDb + 90) spectrum[k - 1] = low;
    }
  }
}

void BuildTonalMask(const float* x, int n, float* mask, int m, const float* peakThreshold, int sampleRate) {
  if (peakThreshold == nullptr || n < 4 || m <= 0 || sampleRate <= 0) return;
  static const float kWidth[7] = {200, 500, 700, 850, 900, 1000, 1400};
  static const float kWeight[7] = {1.0f, 0.5f, 0.4f, 0.3f, 0.25f, 0.2f, 0.15f};
  const double fs = sampleRate;
  // The mask's m bins span half the sample rate: with m = 1024 at 44100 Hz the range is bins 46 to
  // 929.
  const int kmin = std::max(0, static_cast<int>(std::floor(2.0 * m * 1000.0 / fs)));
  const int kmax = std::min(m, static_cast<int>(std::ceil(2.0 * m * 20000.0 / fs)));
  const float threshold = *peakThreshold;
  int zoneEnd = -1;
  for (int i = 1; i < n / 2; ++i) {
    const float v = x[i] / (2.0f * n);
    const float vPrev = x[i - 1] / (2.0f * n);
    // Strict on the left and loose on the right, so a flat top counts once, at its first bin. The
    // loop reads x up to index n/2.
    const bool localMax = x[i] > x[i - 1] && x[i] >= x[i + 1];
    if (!localMax || !(v > threshold)) continue;
    // Within five bins above an accepted peak, another one counts only if it is more than twice
    // its left neighbour.
    if (!(i > zoneEnd || v > 2.0f * vPrev)) continue;
    zoneEnd = i + std::max(5, static_cast<int>(std::ceil(10.0 * i / n)));
    for (int h = 1; h <= 7; ++h) {
      const int b = static_cast<int>(std::min<double>(m, std::floor(static_cast<double>(i) * h * n / m)));
      // A harmonic capped at m drops out here, because kmax is at most m.
      if (!(kmin < b && b < kmax)) continue;
      const double d = std::sqrt(static_cast<double>(v)) * kWidth[h - 1] * 10.0 * m / fs;
      if (!(d > 0.0)) continue;
      // At a distance of 2d the bump has fallen to exp(-4), about 2 % of its weight, so cutting it
      // there leaves hardly a step.
      const int e = static_cast<int>(std::ceil(2.0 * d));
      for (int k = std::max(kmin, b - e); k <= std::min(kmax, b + e); ++k) {
        const double g = kWeight[h - 1] * std::exp(-static_cast<double>(b - k) * (b - k) / (d * d));
        mask[k] = std::max(mask[k], static_cast<float>(g));
      }
    }
  }
}

// Output starts from an implied 0 before in[0]: a factor of 2 gives 0, 0, in[0] / 2, in[0]. The
// count is capped at n, so that factor uses only about half of the input. skip shortens the output
// and does not move the reading start.
void StretchLinear(int skip, int n, const float* in, float* out, float factor) {
  if (factor == 0.0f || factor == 1.0f || n <= 0) return;
  const int m = std::min(n, static_cast<int>(static_cast<float>(n) * factor));
  if (m <= skip) return;
  const float step = 1.0f / factor;
  float phase = 0.0f;
  float previous = 0.0f;
  float current = 0.0f;
  int next = 0;
  for (int o = 0; o < m - skip; ++o) {
    phase += step;
    while (phase >= 1.0f) {
      phase -= 1.0f;
      previous = current;
      if (next < n) current = in[next++];
    }
    out[o] = previous + (current - previous) * phase;
  }
}

float PeakAbs(const float* x, int n) {
  float peak = 0.0f;
  if (x == nullptr) return peak;
  for (int i = 0; i < n; ++i) peak = std::max(peak, std::fabs(x[i]));
  return peak;
}

namespace {

float ClampedLevel(double peak, float scale, float cap) {
  const double level = 20.0 * std::log10(peak * scale / 32767.0);
  if (!(level > -140.0)) return -140.0f;  // silence (-inf) or NaN
  return static_cast<float>(std::min<double>(level, cap));
}

}  // namespace

float PeakLevelDb(const float* buffer, int n, int flags, float scale, int channels, const float* const* channelBuffers,
                  SpectralMeterRecord* record) {
  const float cap = (flags & 1) ? 0.0f : 2.0f;
  float level;
  if (channelBuffers != nullptr && channels > 0 && channelBuffers[0] != nullptr) {
    level = ClampedLevel(PeakAbs(channelBuffers[0], n), scale, cap);
    if (record != nullptr) record->channelLevel[1] = level;
  } else if (buffer == nullptr) {
    // A buffer that exists but is silent reads -140, so -100 marks the absence of one.
    level = -100.0f;
  } else {
    level = ClampedLevel(PeakAbs(buffer, n), scale, cap);
  }
  if (record != nullptr) record->level = level;
  return level;
}

// With a limit of 4096 the fifth counted block (5120) fires. Neither flag is cleared here: the
// caller resets once for each block, and fired when it has been served.
bool BlockCadence(SpectralCadence* record, int* fired, int* once) {
  if (once != nullptr && *once == 0) {
    *once = 1;
    record->counter += 1024;
    if (record->counter > record->limit) {
      record->counter = 0;
      if (fired != nullptr) *fired = 1;
      return true;
    }
  }
  return fired != nullptr && *fired == 1;
}

// Unlike BlockCadence the result comes only through fired; without that flag the counter still
// restarts but the call answers false.
bool PeriodCadence(SpectralCadence* record, int* fired, int* once, float interval) {
  record->periodFactor = 8.0f;
  if (once != nullptr && *once == 0) {
    *once = 1;
    record->counter += 1024;
    if (static_cast<float>(record->counter) > interval * record->periodFactor) {
      record->counter = 0;
      if (fired != nullptr) *fired = 1;
    }
  }
  return fired != nullptr && *fired == 1;
}

void ProcessedSpectrumMagnitude(int n, const float* ccs, float* out, int mode, const float* power,
                                const float* profile, float a, float b, float c) {
  if (n <= 0) return;
  const size_t size = static_cast<size_t>(4 * n);
  std::vector<float> work(size + 4, 0.0f);
  std::vector<float> root(size, 0.0f);
  std::copy(ccs, ccs + 2 * n, work.begin());
  if (mode == 1 && power != nullptr) {
    std::copy(power, power + n, root.begin());
    nspsbSqrt1(root.data(), n);
    for (int i = 0; i < n; ++i) {
      // With power 100, a = 5, b = 0.2 and c = 0.8 the gain is 0.5 x 0.8 + 0.2 = 0.6. A power of 0
      // with a positive a gives -inf, which max turns into 0, leaving the bin with gain b.
      const float gain = std::max(0.0f, 1.0f - a / root[static_cast<size_t>(i)]) * c + b;
      work[2 * i] *= gain;
      work[2 * i + 1] *= gain;
    }
  } else if (mode == 2 && profile != nullptr) {
    for (int i = 0; i < n; ++i) {
      const float d = profile[i] * a;
      work[2 * i] /= d;
      work[2 * i + 1] /= d;
    }
  }
  const int length = 2 * n;
  CcsFftInverse(work.data(), length);
  const float twoPi = 6.283185f;
  for (int i = 0; i < length; ++i) {
    const float hann = 0.5f * (1.0f - std::cos(twoPi * i / static_cast<float>(length - 1)));
    work[static_cast<size_t>(i)] *= 20.0f * hann;
  }
  RealFftForward(work.data(), length);
  for (int i = 0; i < n; ++i) {
    float re = work[2 * i];
    float im = work[2 * i + 1];
    // Exact zeros are lifted so that no magnitude comes out as 0; an empty bin ends near 1.4e-4.
    if (re == 0.0f) re = 1e-4f;
    if (im == 0.0f) im = 1e-4f;
    out[i] = re * re + im * im;
  }
  nspsbSqrt1(out, n);
}

namespace {

constexpr float kMeterPeakScale = 517.7551f;

void DrawMeter(HWND window, LevelMeterRecord* meter, float level, int flags) {
  if (window == nullptr || meter == nullptr || (flags & 0x10)) return;
  DrawLevelMeter(window, meter, level, 0, (flags & 1) ? 0 : 1);
}

float MeterLevel(double peak, int flags) {
  return ClampedLevel(peak, 1.0f, (flags & 1) ? 0.0f : 2.0f);
}

}  // namespace

bool MeterInputLevel(HWND window, LevelMeterRecord* meter, const float* buffer, int n, int flags, float scale,
                     int channels, const float* const* channelBuffers, SpectralMeterRecord* record, float* levelDb) {
  // On false levelDb and the record stay untouched. Flag 0x10 allows measuring without a meter,
  // since DrawMeter then returns before using it.
  if (!((meter != nullptr && meter->x != 0) || (flags & 0x10))) return false;
  const float level = PeakLevelDb(buffer, n, flags, scale, channels, channelBuffers, record);
  if (levelDb != nullptr) *levelDb = level;
  DrawMeter(window, meter, level, flags);
  return true;
}

float MeterSpectrumPeak(HWND window, LevelMeterRecord* meter, const float* spectrum, int n,
                        SpectralPeakRecord* record, int flags) {
  if (n <= 0 || spectrum == nullptr) return -140.0f;
  std::vector<float> work(static_cast<size_t>(4 * n + 4), 0.0f);
  std::copy(spectrum, spectrum + 2 * n, work.begin());
  CcsFftInverse(work.data(), 2 * n);
  // The record seeds the search, so an extreme stored since the last measurement still counts; it
  // is reset only once the level is drawn.
  float peak = record != nullptr ? record->peak : 0.0f;
  for (int i = 0; i < 2 * n; ++i) peak = std::max(peak, std::fabs(work[static_cast<size_t>(i)]));
  const float level = MeterLevel(static_cast<double>(peak) * kMeterPeakScale, flags);
  DrawMeter(window, meter, level, flags);
  if (record != nullptr) record->peak = 0.0f;
  return level;
}

float MeterGainedSpectrum(HWND window, LevelMeterRecord* meter, const float* spectrum, int n,
                          SpectralPeakRecord* record, const float* power, float a, float b, float c, int flags) {
  if (n <= 0 || spectrum == nullptr || power == nullptr) return -140.0f;
  std::vector<float> work(static_cast<size_t>(4 * n + 4), 0.0f);
  std::copy(spectrum, spectrum + 2 * n, work.begin());
  for (int i = 0; i < n; ++i) {
    const float gain = std::max(0.0f, 1.0f - a / std::sqrt(power[i])) * c + b;
    work[2 * i] *= gain;
    work[2 * i + 1] *= gain;
  }
  CcsFftInverse(work.data(), 2 * n);
  float lowest = record != nullptr ? record->peak : 0.0f;
  for (int i = 0; i < 2 * n; ++i) lowest = std::min(lowest, work[static_cast<size_t>(i)]);
  // The sign is turned because lowest is negative: -20 becomes 10355, about -10 dB. Without a
  // negative sample the logarithm is not finite and the level reads -140.
  const float level = MeterLevel(-static_cast<double>(lowest) * kMeterPeakScale, flags);
  DrawMeter(window, meter, level, flags);
  if (record != nullptr) record->peak = 0.0f;
  return level;
}

bool FeedAnalysisDisplay(int n, const float* s1, const float* s2, DspObject* dsp) {
  if (dsp == nullptr) return false;
  const int half = n / 2;
  IFxBridgeEffect* effect = dsp->bridge->Effect();
  if (effect == nullptr || effect == dsp->slots.owner || effect->BridgeIsRoomConvolution())
    effect = dsp->fallbackEffect;
  // The block is looked up before the display test below, so it is requested even when nothing
  // gets copied.
  float* area = effect != nullptr ? effect->BridgeDataBlock(13, half) : nullptr;
  int areaLength = half;
  if (area == nullptr) {
    area = dsp->bridge->GetAnalysisBufferById(13, half);
    // The state's own buffers hold 2500 floats; an effect's block was grown.
    if (area == dsp->denoise.analysebuffer || area == dsp->denoise.nbqKanal1 || area == dsp->denoise.nbqKanal2)
      areaLength = kDenoiseBufferLength;
  }
  if (!dsp->displayOn || s1 == nullptr || s2 == nullptr || half <= 0) return false;
  if (area != nullptr) std::copy(s2, s2 + std::min(half, areaLength), area);
  if (dsp->displayBuffer != nullptr) std::copy(s1, s1 + std::min(half, dsp->displayBufferLength), dsp->displayBuffer);
  // True also when neither destination buffer exists.
  return true;
}
