#pragma once
// The brilliance enhancer's spectral kernel: it adds an octave-up copy of
// an upper-middle band to one windowed frame (a harmonic exciter on a
// phase vocoder). The sample rate is 44100 Hz throughout.

struct BrillianceSettings {
  float lowestFrequency = 0.0f;  // Hz, start of the source band
  float strength = 0.0f;         // gain of the added band
  float threshold = 0.0f;        // kept, not used
  int bypass = 0;                // non-zero: no enhancement
  int coherentPhase = 0;         // 1: synthesised phases; other: the frame's own
  int enhancedOnly = 0;          // non-zero: only the added band
};

// The gain G of the added band for a strength (0 when it is 0.01 or less).
float BrillianceGain(float strength, int coherentPhase, bool frameMode9);

// One channel's frame of n floats (with room for n + 2) in place; the
// previous-phase array and the accumulator hold n + 12 floats each.
// `overlap` is the frame mode's overlap code (hop = n / overlap).
void EnhanceSpectrum(float* frame, int n, float* previousPhase, float* accumulator, int overlap, bool frameMode9,
                     const BrillianceSettings& settings);

// The frame engine that runs this kernel on every frame: SpectralFrames.h.
