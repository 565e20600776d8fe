#pragma once
// The brilliance enhancer's spectral work: the kernel that adds an
// octave-up copy of an upper-middle band to one windowed frame (a harmonic
// exciter on a phase vocoder), and the frame engine that cuts a block
// stream into overlapping windowed frames, runs the kernel on each and adds
// the frames back together. The sample rate is 44100 Hz throughout.

#include <vector>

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

// Frame geometry of a frame mode and a resolution ("modefftfilter",
// "internsolution"): frame modes 4 and 8 run the kernel (overlap 4 and 8,
// mode 8 counted as mode 9's band top), other modes pass the signal.
struct SpectralFrameEngine {
  int n = 0;          // FFT length: 512, 1024 or 2048
  int hop = 0;
  int overlap = 0;
  int channels = 0;
  bool mode9 = false;
  bool active = false;
  int delay = 0;      // frames between an input sample and its output
  std::vector<float> window;
  // Per channel: the input history of n samples, the overlap-add sum of
  // n samples, the output queue, the phase records.
  std::vector<std::vector<float>> input, sum, output, previous, accumulator;
  int filled = 0;     // samples of the current hop taken in
  int queued = 0;     // samples in each output queue
};

// Sets the engine up for the mode, resolution and channel count, with its
// queues filled so that `latency` frames separate input and output (at
// least the frame's own delay); false for bad arguments.
bool PrepareSpectralEngine(SpectralFrameEngine& engine, int frameMode, int resolution, int channels, int latency);
// Interleaved float frames in place: the output is the input `delay`
// frames late, enhanced.
void ProcessSpectralBlock(SpectralFrameEngine& engine, float* samples, int frames, const BrillianceSettings& settings);
