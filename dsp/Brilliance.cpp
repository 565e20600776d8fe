#include "dsp/Brilliance.h"

#include <algorithm>
#include <cmath>

#include "dsp/Fft.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = 44100.0;

}  // namespace

float BrillianceGain(float strength, int coherentPhase, bool frameMode9) {
  double a = strength * 0.5;
  if (coherentPhase == 1) {
    a /= 3.2;
    if (frameMode9) a *= 1.1;
  } else {
    a /= 9.5;
    if (frameMode9) a *= 1.2;
  }
  const double g = std::pow(10.0, a / 10.0) - 1.0;
  return g <= 0.01 ? 0.0f : static_cast<float>(g);
}

void EnhanceSpectrum(float* frame, int n, float* previousPhase, float* accumulator, int overlap, bool frameMode9,
                     const BrillianceSettings& settings) {
  if (frame == nullptr || n < 8 || n > 2048 || previousPhase == nullptr || accumulator == nullptr || overlap <= 0)
    return;
  const float gain = BrillianceGain(settings.strength, settings.coherentPhase, frameMode9);
  RealFftForward(frame, n);
  const int half = n / 2;
  if (settings.bypass == 0 && settings.strength != 0.0f) {
    const double width = kRate / n;
    const int start = static_cast<int>(settings.lowestFrequency * 0.5 / width);
    const int top = std::min(frameMode9 ? 240 : 204, half);
    float magnitude[513] = {}, phase[513] = {}, frequency[513] = {}, newMagnitude[513] = {}, newFrequency[513] = {};
    float ramp[513] = {}, newRe[513] = {}, newIm[513] = {};
    const bool coherent = settings.coherentPhase == 1;
    // The source band and, for the frame's own phases, the target band.
    for (int k = std::max(start, 0); k < top / 2; ++k) {
      const float re = frame[2 * k], im = frame[2 * k + 1];
      magnitude[k] = std::sqrt(re * re + im * im);
      if (coherent) phase[k] = std::atan2(im, re);
    }
    float ownPhase[513] = {};
    if (!coherent)
      for (int l = std::max(2 * start, 0); l < top; ++l) ownPhase[l] = std::atan2(frame[2 * l + 1], frame[2 * l]);
    // The phase vocoder's frequency estimate of each source bin.
    for (int k = std::max(start, 0); k < top / 2; ++k) {
      const double delta = phase[k] - previousPhase[k] - k * 2.0 * kPi / overlap;
      previousPhase[k] = phase[k];
      long multiple = std::lround(delta / kPi);
      if (multiple % 2 != 0) multiple += multiple > 0 ? 1 : -1;
      frequency[k] = static_cast<float>(((delta - multiple * kPi) * overlap / (2.0 * kPi)) * width + k * width);
    }
    // The octave copy.
    for (int l = std::max(2 * start, 0); l < top; ++l) {
      if (l / 2 > half) continue;
      newMagnitude[l] = 2.0f * magnitude[l / 2];
      newFrequency[l] = 2.0f * frequency[l / 2];
      if (newFrequency[l] == 0.0f && l > 0) {
        newMagnitude[l] = newMagnitude[l - 1];
        newFrequency[l] = newFrequency[l - 1];
      }
      double p = ownPhase[l];
      if (coherent) {
        accumulator[l] += static_cast<float>(2.0 * kPi * newFrequency[l] / (width * overlap));
        accumulator[l] = static_cast<float>(std::remainder(accumulator[l], 2.0 * kPi));
        p = accumulator[l];
      }
      newRe[l] = static_cast<float>(newMagnitude[l] * std::cos(p));
      newIm[l] = static_cast<float>(newMagnitude[l] * std::sin(p));
    }
    for (int i = 0; i <= 25 && start + i <= half; ++i)
      if (start + i >= 0) ramp[start + i] = i / 25.0f;
    for (int k = std::max(start + 26, 0); k <= half; ++k) ramp[k] = 1.0f;
    if (settings.enhancedOnly != 0) {
      for (int k = 0; k < half; ++k) {
        frame[2 * k] = newRe[k] * ramp[k] * gain;
        frame[2 * k + 1] = newIm[k] * ramp[k] * gain;
      }
    } else {
      for (int k = std::max(start, 0); k < top; ++k) {
        frame[2 * k] += newRe[k] * ramp[k] * gain;
        frame[2 * k + 1] += newIm[k] * ramp[k] * gain;
      }
    }
  }
  CcsFftInverse(frame, n);
}

bool PrepareSpectralEngine(SpectralFrameEngine& engine, int frameMode, int resolution, int channels, int latency) {
  if (channels < 1 || channels > 2) return false;
  engine = SpectralFrameEngine{};
  engine.n = resolution == 3 ? 2048 : resolution == 2 ? 1024 : 512;
  engine.active = frameMode == 4 || frameMode == 8;
  engine.overlap = frameMode == 8 ? 8 : 4;
  engine.mode9 = frameMode == 8;
  engine.hop = engine.n / engine.overlap;
  engine.channels = channels;
  // The first hop of a frame leaves once the frame is complete: n - hop
  // samples after it came in (the frames' own delay).
  const int own = engine.active ? engine.n - engine.hop : 0;
  engine.delay = std::max(latency, own);
  engine.window.resize(static_cast<size_t>(engine.n));
  // A periodic Hann window on analysis and synthesis; the sum of its
  // squares over the hops is overlap * 3 / 8.
  const double norm = std::sqrt(8.0 / (3.0 * engine.overlap));
  for (int i = 0; i < engine.n; ++i)
    engine.window[static_cast<size_t>(i)] =
        static_cast<float>((0.5 - 0.5 * std::cos(2.0 * kPi * i / engine.n)) * norm);
  const size_t c = static_cast<size_t>(channels);
  engine.input.assign(c, std::vector<float>(static_cast<size_t>(engine.n), 0.0f));
  engine.sum.assign(c, std::vector<float>(static_cast<size_t>(engine.n), 0.0f));
  engine.output.assign(c, std::vector<float>());
  engine.previous.assign(c, std::vector<float>(static_cast<size_t>(engine.n + 12), 0.0f));
  engine.accumulator.assign(c, std::vector<float>(static_cast<size_t>(engine.n + 12), 0.0f));
  // The queues start with the part of the delay the frames do not make.
  const int lead = engine.delay - own;
  for (auto& queue : engine.output) queue.assign(static_cast<size_t>(lead), 0.0f);
  engine.queued = lead;
  if (engine.active) PrepareFft(engine.n);
  return true;
}

void ProcessSpectralBlock(SpectralFrameEngine& engine, float* samples, int frames, const BrillianceSettings& settings) {
  if (samples == nullptr || frames <= 0 || engine.channels == 0) return;
  const int channels = engine.channels;
  if (!engine.active) {
    // No frames: a plain delay line of the engine's delay.
    for (int ch = 0; ch < channels; ++ch) {
      auto& queue = engine.output[static_cast<size_t>(ch)];
      for (int i = 0; i < frames; ++i) queue.push_back(samples[i * channels + ch]);
      for (int i = 0; i < frames; ++i) samples[i * channels + ch] = queue[static_cast<size_t>(i)];
      queue.erase(queue.begin(), queue.begin() + frames);
    }
    return;
  }
  const int n = engine.n, hop = engine.hop;
  std::vector<float> frame(static_cast<size_t>(n + 2));
  int done = 0;
  while (done < frames) {
    const int take = std::min(hop - engine.filled, frames - done);
    for (int ch = 0; ch < channels; ++ch) {
      auto& history = engine.input[static_cast<size_t>(ch)];
      // The history's newest hop fills from its end.
      for (int i = 0; i < take; ++i)
        history[static_cast<size_t>(n - hop + engine.filled + i)] = samples[(done + i) * channels + ch];
    }
    engine.filled += take;
    done += take;
    if (engine.filled < hop) break;
    engine.filled = 0;
    for (int ch = 0; ch < channels; ++ch) {
      auto& history = engine.input[static_cast<size_t>(ch)];
      auto& sum = engine.sum[static_cast<size_t>(ch)];
      for (int i = 0; i < n; ++i) frame[static_cast<size_t>(i)] = history[static_cast<size_t>(i)] * engine.window[static_cast<size_t>(i)];
      frame[static_cast<size_t>(n)] = frame[static_cast<size_t>(n + 1)] = 0.0f;
      EnhanceSpectrum(frame.data(), n, engine.previous[static_cast<size_t>(ch)].data(),
                      engine.accumulator[static_cast<size_t>(ch)].data(), engine.overlap, engine.mode9, settings);
      for (int i = 0; i < n; ++i) sum[static_cast<size_t>(i)] += frame[static_cast<size_t>(i)] * engine.window[static_cast<size_t>(i)];
      // The first hop of the sum is complete: it leaves.
      auto& queue = engine.output[static_cast<size_t>(ch)];
      queue.insert(queue.end(), sum.begin(), sum.begin() + hop);
      std::move(sum.begin() + hop, sum.end(), sum.begin());
      std::fill(sum.end() - hop, sum.end(), 0.0f);
      std::move(history.begin() + hop, history.end(), history.begin());
    }
    engine.queued += hop;
  }
  // Out: the oldest queued samples, one per frame taken in.
  for (int ch = 0; ch < channels; ++ch) {
    auto& queue = engine.output[static_cast<size_t>(ch)];
    for (int i = 0; i < frames; ++i)
      samples[i * channels + ch] = static_cast<size_t>(i) < queue.size() ? queue[static_cast<size_t>(i)] : 0.0f;
    queue.erase(queue.begin(), queue.begin() + std::min<size_t>(queue.size(), static_cast<size_t>(frames)));
  }
  engine.queued = static_cast<int>(engine.output[0].size());
}
