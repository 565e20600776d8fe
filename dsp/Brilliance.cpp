/*
 * Adds a band one octave up to one frame of samples: source bins are measured, their magnitudes
 * and frequencies doubled into the target bins, and the result is faded in, scaled by
 * BrillianceGain and transformed back in place. previousPhase and accumulator carry one channel's
 * phases from frame to frame, so frames must arrive in order and each channel needs its own pair.
 */
#include "dsp/Brilliance.h"

#include <algorithm>
#include <cmath>

#include "dsp/Fft.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = 44100.0;

}  // namespace

// Strength 10 with coherentPhase 1 gives a = 5 / 3.2 = 1.5625 and g = 10^0.15625 - 1, about 0.43;
// with another coherentPhase it is about 0.13.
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
    // Halving lowestFrequency puts the first target bin, 2 * start, near that frequency: 6000 Hz
    // at n = 1024 gives start 69 and target bin 138.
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
      // Brings delta into -pi .. pi by whole turns: -4 rounds to -1, which is moved on to -2, and
      // -4 + 2 pi leaves about 2.28.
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
        // One hop's phase advance: width * overlap is the number of frames per second, so a
        // frequency equal to it makes one full turn. The wrap below keeps the float small and
        // precise.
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
  // The transform pair runs in bypass too, so a bypassed frame gets the same scaling as an
  // enhanced one.
  CcsFftInverse(frame, n);
}
