#pragma once
// The algorithmic stereo reverb under the reverb effects: eight room
// programs, a vector of 17 parameters with current and target values,
// delay lines sized for the sample rate, and in-place rendering of
// interleaved stereo float blocks in chunks of 64 frames.
//
// Locks: none. The engine belongs to one reverb effect, which calls it
// only inside its section under the effect lock.

#include <cstdint>

struct BiquadFilter {
  double b0, b1, b2, a1, a2;  // normalised by a0
  int type;                   // 0 .. 7
  double f;                   // Hz
  double q;                   // bandwidth in octaves
  double sampleRate;
  double gain;  // dB, or a factor with linearGain
  bool linearGain;
  double z1, z2;

  // A new filter: type 3, 1000 Hz, Q 1, 44100 Hz, 0 dB, designed.
  BiquadFilter();
  void Design();
  double Process(double x) {
    const double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};

struct DelayLine {
  int capacity = 0;           // N; the buffer holds N + 1 floats
  float* buffer = nullptr;
  int write = 0;
  int distance = 1;
  float last = 0.0f;
  float coefficient = 0.0f;

  float Output() const;  // the sample `distance` behind the write position
  void Write(float v);   // stores v and advances
  float Process(float v) {
    const float y = Output();
    Write(v);
    return y;
  }
};

struct TapDelayLine {
  int capacity = 0;
  float* buffer = nullptr;
  int taps[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  int write = 0;
};

struct ModDelayLine {
  DelayLine line;
  double distance = 1.0;      // fractional read distance
  double usedDistance = 0.0;  // the distance used for the previous sample
  float previousRead = 0.0f;
  float ReadFractional(double newDistance);
};

struct ReverbBank {
  float values[17];
  char name[24];
};

struct ReverbSettings {
  float firstReflection;  // ms
  float reverbTime;       // ms
  float dryWet;
  float cutoff;
  int32_t program;  // 1-based
  float predelay;
  float erTailMix;
  float diffusion;
  float width;
  float damping;
  float fullDry;
};

struct ReverbChannel {
  DelayLine predelay;
  TapDelayLine early;
  DelayLine diffusers[4];
  ModDelayLine tankLines[4];  // all-passes AP1 .. AP4
  DelayLine tankDelays[4];    // D1, D2, D3 and the cross-feedback delay X
  BiquadFilter filters[3];
  BiquadFilter tankLowShelf;
  BiquadFilter tankHighShelf;
  int erSamples[8];  // early-reflection distances in samples
  int diffuserLength[4];
};

struct ReverbEngine {
  ReverbBank* bank = nullptr;
  float offset = 1e-10f;
  float current[17] = {};
  float target[17] = {};
  float glide = 110.0f;
  float work[12][64] = {};
  ReverbChannel channel[2];

  // Program-derived values.
  float predelayLow = 0, predelayHigh = 0;
  float earlyGains[8] = {}, tankGains[8] = {};
  int diffuserBase[4] = {};
  float modRateA = 1, modRateB = 1, modDepthLow = 0, modDepthHigh = 0;
  float scaleLow = 0, scaleHigh = 0, widthLow = 0, widthHigh = 1;
  float diffusionLow = 0, diffusionHigh = 0, allpassLow = 0, allpassHigh = 0;
  float f1Freq = 0, f1Q = 0, f1GainLow = 0, f1GainHigh = 0;
  int f2Type = 5;
  float f2Freq = 0, f2Q = 0, f2GainLow = 0, f2GainHigh = 0;
  float f3Freq = 0, f3Q = 0, f3GainLow = 0, f3GainHigh = 0;
  int tankKind = 0;
  float saturationIn = 1, saturationOut = 1, tankOutputGain = 1;
  int programIndex = 0;
  char programName[33] = {};
  float feedback = 0;  // decay gain

  float rampA = 0, rampB = 0;
  bool rampAUp = true, rampBUp = true;
  float stepA = 0, stepB = 0;

  float sampleRate = 44100, previousRate = 44100, ratio = 1;
  int requestedRate = 44100;
  float cache[11];
  int programCache = -1;
  bool fullDry = false;
  bool prepared = false;

  void Construct();
  void Destroy();
  void Prepare();
  void Release();
  void Reset();
  void SetSampleRate();
  bool ApplySettings(const ReverbSettings& settings, float rate);
  void SetParameter(int index, float value);
  bool Render(float* buffer, uint32_t byteCount, bool flagA, bool flagB);
  void Derive(int index);
  void LoadProgram(int program);
  void ResetWork();
  void ClearLines(bool full);
};

// The spring tank's saturator: linear up to 0.71, then bending towards 1.
float ReverbSaturate(float x);
